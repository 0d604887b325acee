/*
 * Queues switches for one provider and runs them one after another: switchTo adds a request,
 * startWaiting hands it to the provider, and ended reports the outcome and starts the next. The
 * provider's own change notices come in through currentChanged, which also spots a failed
 * selection that took effect after all.
 */
#include "platform/linux/input_sources/served_provider.h"

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/switch_budget.h"

namespace keyturn::platform::input_sources {

ServedProvider::ServedProvider(std::unique_ptr<InputSourceProvider> provider, CurrentWatcher told)
    : provider_(std::move(provider)), told_(std::move(told)) {
    provider_->watchCurrentInputSource(
        [this](const std::optional<InputSource>& current) { currentChanged(current); });
}

void ServedProvider::switchTo(InputSourceChooser choose, SwitchDone done) {
    waiting_.push_back({std::move(choose), std::move(done)});
    startWaiting();
}

void ServedProvider::startWaiting() {
    if (starting_) {
        return;
    }
    starting_ = true;
    // A provider that ends its switch within the call clears running_ through ended, so the loop
    // goes on; otherwise running_ stays set and ended starts the next request later.
    while (!running_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = std::move(request.done);
        const SwitchBudget budget;
        // Only this is captured, so the call needs no room of its own.
        provider_->switchInputSource(std::move(request.choose),
                                     [this](const SwitchOutcome& outcome) { ended(outcome); });
    }
    starting_ = false;
}

void ServedProvider::ended(const SwitchOutcome& outcome) {
    const SwitchDone done = std::move(running_);
    // A moved-from std::function may still hold a target, and startWaiting takes a set running_
    // for a switch under way.
    running_ = nullptr;
    if (outcome.kind == SwitchOutcome::Kind::failed) {
        failedSelection_ = outcome.source->identifier;
    } else if (outcome.kind == SwitchOutcome::Kind::selected) {
        failedSelection_.reset();
    }
    done(outcome);
    if (outcome.kind == SwitchOutcome::Kind::selected) {
        told_(outcome.source);
    }
    startWaiting();
}

void ServedProvider::currentChanged(const std::optional<InputSource>& current) {
    if (current && failedSelection_ && current->identifier == *failedSelection_) {
        // Forgotten once seen, so a repeated notice of the same source posts nothing more.
        failedSelection_.reset();
        postNotice({"log.inputSourceSelectedLate", {current->identifier.value_or("")}});
    }
    told_(current);
}

}  // namespace keyturn::platform::input_sources
