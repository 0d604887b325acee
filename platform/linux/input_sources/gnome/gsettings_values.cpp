#include "platform/linux/input_sources/gnome/gsettings_values.h"

#include <gio/gio.h>
#include <memory>

namespace keyturn::platform::input_sources::gnome {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using SettingsPtr = std::unique_ptr<GSettings, ObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

SettingsPtr openSettings(const char* schemaId, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema) {
        return nullptr;
    }
    const bool hasKey = g_settings_schema_has_key(schema, key);
    SettingsPtr settings(hasKey ? g_settings_new_full(schema, nullptr, nullptr) : nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

VariantPtr readValue(const char* schema, const char* key, const char* type) {
    const SettingsPtr settings = openSettings(schema, key);
    VariantPtr value(settings ? g_settings_get_value(settings.get(), key) : nullptr);
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE(type))) {
        return nullptr;
    }
    return value;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> readStringPairs(const char* schema,
                                                                                const char* key) {
    const VariantPtr value = readValue(schema, key, "a(ss)");
    if (!value) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    GVariantIter iterator;
    g_variant_iter_init(&iterator, value.get());
    const gchar* first = nullptr;
    const gchar* second = nullptr;
    while (g_variant_iter_next(&iterator, "(&s&s)", &first, &second)) {
        pairs.emplace_back(first, second);
    }
    return pairs;
}

std::optional<std::vector<std::string>> readStrings(const char* schema, const char* key) {
    const VariantPtr value = readValue(schema, key, "as");
    if (!value) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    GVariantIter iterator;
    g_variant_iter_init(&iterator, value.get());
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iterator, "&s", &text)) {
        strings.emplace_back(text);
    }
    return strings;
}

bool writeStrings(const char* schema, const char* key, const std::vector<std::string>& values) {
    const SettingsPtr settings = openSettings(schema, key);
    if (!settings) {
        return false;
    }
    std::vector<const gchar*> texts;
    for (const std::string& value : values) {
        texts.push_back(value.c_str());
    }
    texts.push_back(nullptr);
    const bool written = g_settings_set_strv(settings.get(), key, texts.data());
    g_settings_sync();
    return written;
}

}  // namespace keyturn::platform::input_sources::gnome
