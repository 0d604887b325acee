#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/input_sources/indexed/indexed_layouts.h"

class QDBusMessage;

namespace keyturn::platform::input_sources::dbus {
class BoundedCalls;
class SignalRelay;
}  // namespace keyturn::platform::input_sources::dbus

namespace keyturn::platform::input_sources::kde {

// The session bus name of Plasma's keyboard layout service (KWin on Wayland, kded on X11).
inline constexpr const char* kKeyboardService = "org.kde.keyboard";

// Plasma's own keyboard layouts, through its layout service on the session bus. Identifiers
// are "kde:" plus the layout's short name, with "(variant)" when Plasma's keyboard settings
// give one. The snapshot is dropped when the service reports a changed list, and when it
// leaves or comes back; a changed layout only moves its active index. A selection is the service's
// setLayout, whose Boolean answer counts, then the active layout read back.
class KdeKeyboardLayouts : public IndexedLayouts {
public:
    // kxkbrcPath: Plasma's keyboard settings file, read for the layouts' variants.
    explicit KdeKeyboardLayouts(std::string kxkbrcPath);
    ~KdeKeyboardLayouts() override;

private:
    std::optional<LayoutSnapshot> readSnapshot() override;
    Selection selectAndReadBack(unsigned index) override;
    // layoutChanged(uint index): the active layout moved within the kept list.
    void takeLayoutChanged(const QDBusMessage& message);

    std::string kxkbrcPath_;
    std::unique_ptr<dbus::BoundedCalls> calls_;
    std::vector<std::unique_ptr<dbus::SignalRelay>> changes_;
    std::unique_ptr<PresenceWatch> ownerChanged_;
};

// The candidate for the session's chain: chosen when the layout service is on the bus.
ProviderCandidate kdeCandidate();

}  // namespace keyturn::platform::input_sources::kde
