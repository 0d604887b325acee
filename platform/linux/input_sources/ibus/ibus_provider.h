#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/input_sources/common/source_names.h"
#include "platform/linux/input_sources/dbus/bounded_calls.h"
#include "platform/linux/input_sources/dbus/signal_relay.h"
#include "platform/linux/input_sources/ibus/preload_engines.h"
#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources::ibus {

// IBus's preloaded engines, in their order, switched through the daemon's own bus.
// Identifiers are "ibus:<engine>"; "xkb:..." engines are keyboard layouts, every other one a
// keyboard input mode.
//
// The current engine is kept from the daemon's GlobalEngineChanged signal (read once when
// made), so asking for it costs no call; a selection sets the global engine and reads it back
// from the daemon.
class IbusProvider : public InputSourceProvider {
public:
    // bus: a connection to the daemon's bus, owned from now on (closed with the provider).
    IbusProvider(QDBusConnection bus, std::unique_ptr<PreloadEngines> engines);
    ~IbusProvider() override;

    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    // "Cannot find engine" and every other refusal, no answer in time, or a read-back that
    // names another engine: kSelectionFailed.
    int selectInputSource(const InputSource& source) override;
    // Told from the daemon's GlobalEngineChanged.
    void watchCurrentInputSource(
        std::function<void(const std::optional<InputSource>&)> changed) override;

private:
    std::optional<std::string> globalEngine();
    // The long names the daemon gives the engines, by engine; none without an answer.
    std::optional<std::map<std::string, std::string>> longNames(
        const std::vector<std::string>& engines);

    dbus::BoundedCalls ibus_;
    dbus::BoundedCalls properties_;
    std::unique_ptr<PreloadEngines> engines_;
    std::optional<std::string> current_;
    std::function<void(const std::optional<InputSource>&)> currentChanged_;
    std::unique_ptr<dbus::SignalRelay> engineChanges_;
    SourceNames names_;
};

// How the chain finds IBus: outside GNOME (which runs IBus itself), a daemon that answers on
// the bus its address file names. Watched through that file and the daemon's process.
ProviderCandidate ibusCandidate();

}  // namespace keyturn::platform::input_sources::ibus
