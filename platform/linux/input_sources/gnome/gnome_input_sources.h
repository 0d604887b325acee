#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/input_sources/common/source_names.h"
#include "platform/linux/input_sources/indexed/indexed_layouts.h"

namespace keyturn::platform::input_sources::dbus {
class BoundedCalls;
class SignalRelay;
}  // namespace keyturn::platform::input_sources::dbus

namespace keyturn::platform::input_sources::gnome {

// GNOME's own input sources (org.gnome.desktop.input-sources sources), identified as
// "gnome:<type>:<id>" (gnome:xkb:de, gnome:ibus:anthy). GNOME offers no public way to select
// one from outside, so the current source and the selection go through our shell extension,
// which activates a source as the shell's own switcher does. Without the extension the
// current source is unknown and every selection fails with a line that says so.
//
// The snapshot is dropped when the extension reports a change and when it starts or stops.
class GnomeInputSources : public IndexedLayouts {
public:
    GnomeInputSources();
    ~GnomeInputSources() override;

private:
    std::optional<LayoutSnapshot> readSnapshot() override;
    Selection selectAndReadBack(unsigned index) override;
    std::optional<LayoutSnapshot> snapshotWith(
        const std::optional<std::pair<std::string, std::string>>& current);
    // The names the shell shows for its sources, by "<type>:<id>"; none without the extension.
    std::optional<std::map<std::string, std::string>> shellNames();

    // The (type, id) of each source of the last snapshot, in its order.
    std::vector<std::pair<std::string, std::string>> sources_;
    std::unique_ptr<dbus::BoundedCalls> extension_;
    std::unique_ptr<dbus::SignalRelay> changed_;
    std::unique_ptr<PresenceWatch> extensionWatch_;
    SourceNames names_;
};

// The candidate for the session's chain: chosen when XDG_CURRENT_DESKTOP names GNOME. Making
// it installs the extension shipped in the resources when it is missing.
ProviderCandidate gnomeCandidate(std::string resourcesPath);

}  // namespace keyturn::platform::input_sources::gnome
