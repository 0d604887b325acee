#pragma once

#include <optional>
#include <string>

namespace keyturn::platform::input_sources::gnome {

// Our GNOME Shell extension: its identity and the service it puts on the session bus.
inline constexpr const char* kExtensionUuid = "keyturn-input-sources@orvane.example";
inline constexpr const char* kExtensionService = "example.orvane.Keyturn.InputSources";
inline constexpr const char* kExtensionPath = "/example/orvane/Keyturn/InputSources";
inline constexpr const char* kExtensionInterface = "example.orvane.Keyturn.InputSources";

// Where the extension is shipped and where GNOME Shell looks for extensions.
struct ExtensionPlaces {
    // The shipped copies: <bundled>/<43|45>/<uuid>/ for GNOME 43-44 and 45 and later.
    std::string bundled;
    // The user's extensions ($XDG_DATA_HOME/gnome-shell/extensions); empty without a home.
    std::string user;
    // Extensions installed for every user (/usr/share/gnome-shell/extensions).
    std::string system;
};

// The places of this session: the bundle's resources, the XDG data home and /usr/share.
ExtensionPlaces extensionPlacesFor(const std::string& resourcesPath);

// Puts a copy of the shipped extension folder at <extensions>/<uuid>, whole or not at all: the
// files are written into a new hidden folder beside it, which is then renamed into place (over
// an unfinished folder an earlier attempt may have left there) or removed when anything fails.
// None on success, else what failed.
std::optional<std::string> installExtensionFolder(const std::string& shipped,
                                                  const std::string& extensions);

// When neither the user's nor the system's extensions hold ours, copies the shipped copy that
// suits the running shell into the user's extensions and adds it to the shell's enabled
// extensions. Says in one line what was done and what the user still has to do (the shell
// loads a new extension at the next login), or why nothing could be done.
void installExtensionIfMissing(const ExtensionPlaces& places);

}  // namespace keyturn::platform::input_sources::gnome
