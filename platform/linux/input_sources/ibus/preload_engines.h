#pragma once

#include <optional>
#include <string>
#include <vector>

// GLib's type, declared here so that Qt code including this header never meets GLib's headers
// (their "signals" fields and Qt's keyword macro do not mix).
typedef struct _GSettings GSettings;

namespace keyturn::platform::input_sources::ibus {

// IBus's list of engines, GSettings org.freedesktop.ibus.general preload-engines, read through
// GSettings' own backend (dconf on a desktop), which keeps it current as it changes.
class PreloadEngines {
public:
    // Without IBus's schema installed there is no list.
    PreloadEngines();
    ~PreloadEngines();
    PreloadEngines(const PreloadEngines&) = delete;
    PreloadEngines& operator=(const PreloadEngines&) = delete;

    // The engine names in their order, or none without the schema.
    std::optional<std::vector<std::string>> names() const;

private:
    GSettings* settings_ = nullptr;
};

}  // namespace keyturn::platform::input_sources::ibus
