#include "platform/linux/input_sources/provider_chain.h"

#include <future>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/service_loss.h"
#include "platform/linux/input_sources/common/source_text.h"
#include "platform/linux/input_sources/common/switch_budget.h"
#include "platform/linux/posix/environment.h"

namespace keyturn::platform::input_sources {

namespace {

constexpr const char* kForcingVariable = "KEYTURN_INPUT_SOURCES";

// A source's name without its "<provider>:" prefix.
std::string shortName(const InputSource& source) {
    const std::string identifier = source.identifier.value_or("");
    const auto colon = identifier.find(':');
    return colon == std::string::npos ? identifier : identifier.substr(colon + 1);
}

void postChoice(const ProviderCandidate& candidate, InputSourceProvider& provider) {
    std::vector<std::string> names;
    for (const InputSource& source :
         provider.enabledKeyboardInputSources().value_or(std::vector<InputSource>{})) {
        names.push_back(shortName(source));
    }
    postNotice({"log.inputSourcesChosen", {candidate.description, joined(names)}});
}

}  // namespace

ProviderChain::ProviderChain(std::vector<ProviderCandidate> candidates,
                             std::optional<std::string> forced)
    : providerSide_(std::make_unique<QObject>()),
      candidates_(std::move(candidates)),
      forced_(std::move(forced)) {
    if (forced_ && candidateToUse() == nullptr) {
        std::vector<std::string> known;
        for (const ProviderCandidate& candidate : candidates_) {
            known.push_back(candidate.name);
        }
        postNotice({"log.inputSourcesUnknownChoice", {*forced_, joined(known)}});
        forced_.reset();
    }
    thread_.setObjectName("input sources");
    providerSide_->moveToThread(&thread_);
    thread_.start();
    submit([this] {
        forwardNoticesOfThisThread([this](Notice notice) {
            toMain([notice = std::move(notice)] { postNotice(notice); });
        });
        // Queued, as the provider that lost its service is still in its call; it is made anew
        // only while it still serves.
        handleServiceLossOfThisThread([this] {
            submit([this, lost = provider_.get()] {
                if (provider_.get() == lost) {
                    choose();
                }
            });
        });
    });
    // Watched before the first choice, so a service that leaves or comes while it is made is
    // told, not missed.
    for (const ProviderCandidate& candidate : candidates_) {
        if (candidate.watch) {
            watches_.push_back(candidate.watch(
                [this, name = candidate.name] { submit([this, name] { serviceChanged(name); }); }));
        }
    }
    submit([this] { choose(); });
}

// The watches go first, so that nothing new is queued; the provider is released on its own
// thread after the work queued before; what it sent back and the main thread has not yet run
// goes with mainSide_.
ProviderChain::~ProviderChain() {
    watches_.clear();
    waitFor<bool>([this] {
        provider_.reset();
        return true;
    });
    thread_.quit();
    thread_.wait();
}

void ProviderChain::submit(std::function<void()> work) {
    QMetaObject::invokeMethod(
        providerSide_.get(),
        [this, work = std::move(work)]() mutable {
            queue_.push_back(std::move(work));
            scheduleNext();
        },
        Qt::QueuedConnection);
}

// One piece of work per turn of the loop: what a provider keeps for the rest of a turn (see
// ThisTurnOnly) never outlives the switch that kept it.
void ProviderChain::scheduleNext() {
    if (runScheduled_ || queue_.empty()) {
        return;
    }
    runScheduled_ = true;
    QMetaObject::invokeMethod(
        providerSide_.get(), [this] { runNext(); }, Qt::QueuedConnection);
}

void ProviderChain::runNext() {
    runScheduled_ = false;
    const std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    work();
    scheduleNext();
}

template <typename Result>
Result ProviderChain::waitFor(std::function<Result()> work) {
    std::promise<Result> result;
    submit([&result, &work] { result.set_value(work()); });
    return result.get_future().get();
}

void ProviderChain::toMain(std::function<void()> work) {
    QMetaObject::invokeMethod(&mainSide_, std::move(work), Qt::QueuedConnection);
}

const ProviderCandidate* ProviderChain::candidateToUse() const {
    for (const ProviderCandidate& candidate : candidates_) {
        if (forced_ ? candidate.name == *forced_ : candidate.present()) {
            return &candidate;
        }
    }
    return nullptr;
}

// The service serving now may have been restarted under the same name: its provider is made
// anew. A change elsewhere matters only when it changes the choice.
void ProviderChain::serviceChanged(const std::string& name) {
    const ProviderCandidate* candidate = candidateToUse();
    const std::string chosen = candidate != nullptr ? candidate->name : "";
    if (chosen != providerName_ || name == providerName_) {
        choose();
    }
}

void ProviderChain::choose() {
    provider_.reset();
    providerName_.clear();
    failedSelection_.reset();
    const ProviderCandidate* candidate = candidateToUse();
    if (candidate != nullptr) {
        provider_ = candidate->make();
    }
    if (provider_) {
        providerName_ = candidate->name;
        postChoice(*candidate, *provider_);
        provider_->watchCurrentInputSource(
            [this](const std::optional<InputSource>& current) { currentChanged(current); });
        if (combination_) {
            provider_->combinationChosen(combination_->first, combination_->second);
        }
    }
    toMain([this, name = providerName_] { chosenName_ = name; });
    tellCurrent();
}

void ProviderChain::tellCurrent() {
    tellWatcher(provider_ ? provider_->currentKeyboardInputSource() : std::nullopt);
}

SwitchOutcome ProviderChain::switchHere(const InputSourceChooser& choose) {
    if (!provider_) {
        return {SwitchOutcome::Kind::unavailable, std::nullopt, 0};
    }
    const SwitchBudget budget;
    SwitchOutcome outcome = switchThrough(*provider_, choose);
    if (outcome.kind == SwitchOutcome::Kind::failed) {
        failedSelection_ = outcome.source->identifier;
    } else if (outcome.kind == SwitchOutcome::Kind::selected) {
        failedSelection_.reset();
    }
    return outcome;
}

void ProviderChain::currentChanged(const std::optional<InputSource>& current) {
    if (current && failedSelection_ && current->identifier == *failedSelection_) {
        failedSelection_.reset();
        postNotice({"log.inputSourceSelectedLate", {current->identifier.value_or("")}});
    }
    tellWatcher(current);
}

void ProviderChain::tellWatcher(std::optional<InputSource> current) {
    toMain([this, current = std::move(current)] {
        if (currentWatcher_) {
            currentWatcher_(current);
        }
    });
}

std::optional<std::vector<InputSource>> ProviderChain::enabledKeyboardInputSources() {
    return waitFor<std::optional<std::vector<InputSource>>>(
        [this] { return provider_ ? provider_->enabledKeyboardInputSources() : std::nullopt; });
}

std::optional<InputSource> ProviderChain::currentKeyboardInputSource() {
    return waitFor<std::optional<InputSource>>(
        [this] { return provider_ ? provider_->currentKeyboardInputSource() : std::nullopt; });
}

int ProviderChain::selectInputSource(const InputSource& source) {
    return waitFor<int>([this, &source] {
        return provider_ ? provider_->selectInputSource(source) : kSelectionFailed;
    });
}

void ProviderChain::switchInputSource(InputSourceChooser choose,
                                      std::function<void(const SwitchOutcome&)> done) {
    submit([this, choose = std::move(choose), done = std::move(done)] {
        // One hop back for the outcome and, after a selection, the watcher.
        toMain([this, done, outcome = switchHere(choose)] {
            done(outcome);
            if (outcome.kind == SwitchOutcome::Kind::selected && currentWatcher_) {
                currentWatcher_(outcome.source);
            }
        });
    });
}

void ProviderChain::combinationChosen(const std::string& shiftRawValue,
                                      const std::string& key2RawValue) {
    submit([this, shiftRawValue, key2RawValue] {
        combination_.emplace(shiftRawValue, key2RawValue);
        if (provider_) {
            provider_->combinationChosen(shiftRawValue, key2RawValue);
        }
    });
}

void ProviderChain::watchCurrentInputSource(
    std::function<void(const std::optional<InputSource>&)> changed) {
    currentWatcher_ = std::move(changed);
    submit([this] { tellCurrent(); });
}

std::optional<std::string> forcedProviderFromEnvironment() {
    std::string value = posix::environmentValue(kForcingVariable);
    return value.empty() ? std::nullopt : std::optional(std::move(value));
}

}  // namespace keyturn::platform::input_sources
