#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/input_sources/input_source_provider.h"

namespace keyturn::platform::input_sources {

// A provider the chain chose, on the thread it lives on. Its switches run one at a time, each
// within one SwitchBudget and from the source current when it starts, though the provider may
// end a switch later than it began it. A selection reported failed that shows later as the
// current source is said ("log.inputSourceSelectedLate"). Every current source the provider
// tells of goes on to told, and so does each source a switch selected, after the switch's done.
class ServedProvider {
public:
    using CurrentWatcher = std::function<void(const std::optional<InputSource>&)>;
    using SwitchDone = std::function<void(const SwitchOutcome&)>;

    ServedProvider(std::unique_ptr<InputSourceProvider> provider, CurrentWatcher told);
    ServedProvider(const ServedProvider&) = delete;
    ServedProvider& operator=(const ServedProvider&) = delete;

    InputSourceProvider& provider() { return *provider_; }
    // Runs the switch after those asked for before it; done gets the outcome on this thread.
    void switchTo(InputSourceChooser choose, SwitchDone done);

private:
    struct Request {
        InputSourceChooser choose;
        SwitchDone done;
    };

    void startWaiting();
    void ended(const SwitchOutcome& outcome);
    void currentChanged(const std::optional<InputSource>& current);

    // First, so that it goes last, with the switch it may hold.
    std::unique_ptr<InputSourceProvider> provider_;
    CurrentWatcher told_;
    std::deque<Request> waiting_;
    // The done of the switch running; empty between switches.
    SwitchDone running_;
    // Whether startWaiting runs now: a switch that ends at once leaves the next to it.
    bool starting_ = false;
    // The identifier of the source whose switch last failed, until it shows or another
    // switch took.
    std::optional<std::string> failedSelection_;
};

}  // namespace keyturn::platform::input_sources
