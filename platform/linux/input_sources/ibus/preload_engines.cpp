#include "platform/linux/input_sources/ibus/preload_engines.h"

#include <gio/gio.h>

namespace keyturn::platform::input_sources::ibus {

namespace {

constexpr const char* kSchema = "org.freedesktop.ibus.general";
constexpr const char* kKey = "preload-engines";

}  // namespace

// g_settings_new() ends the process when the schema is missing, so it is looked up first.
PreloadEngines::PreloadEngines() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source != nullptr ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (schema == nullptr) {
        return;
    }
    if (g_settings_schema_has_key(schema, kKey)) {
        settings_ = g_settings_new_full(schema, nullptr, nullptr);
    }
    g_settings_schema_unref(schema);
}

PreloadEngines::~PreloadEngines() {
    if (settings_ != nullptr) {
        g_object_unref(settings_);
    }
}

std::optional<std::vector<std::string>> PreloadEngines::names() const {
    if (settings_ == nullptr) {
        return std::nullopt;
    }
    gchar** values = g_settings_get_strv(settings_, kKey);
    std::vector<std::string> names;
    for (gchar** value = values; *value != nullptr; ++value) {
        names.emplace_back(*value);
    }
    g_strfreev(values);
    return names;
}

}  // namespace keyturn::platform::input_sources::ibus
