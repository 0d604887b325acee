#include "platform/linux/input_sources/provider_chain.h"

#include <QCoreApplication>
#include <future>

#include "platform/api/notices.h"
#include "platform/linux/input_sources/common/service_loss.h"
#include "platform/linux/input_sources/common/source_text.h"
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

// Makes the candidate's provider on this thread and tells what a newly chosen provider is told:
// the choice, in a notice with its sources, and the combination. None when it cannot be made.
std::unique_ptr<ServedProvider> serve(
    const ProviderCandidate& candidate,
    const std::optional<std::pair<std::string, std::string>>& combination,
    ServedProvider::CurrentWatcher told) {
    std::unique_ptr<InputSourceProvider> provider = candidate.make();
    if (!provider) {
        return nullptr;
    }
    postChoice(candidate, *provider);
    if (combination) {
        provider->combinationChosen(combination->first, combination->second);
    }
    return std::make_unique<ServedProvider>(std::move(provider), std::move(told));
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
            submit([this, lost = served_.get()] {
                if (served_.get() == lost) {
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
    mainServed_.reset();
    waitFor<bool>([this] {
        served_.reset();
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
            runWhenFree();
        },
        Qt::QueuedConnection);
}

// One piece of work per turn of the loop: what a provider keeps for the rest of a turn (see
// ThisTurnOnly) never outlives the switch that kept it. Work that finds the loop free runs in
// the turn that brought it, sparing a switch one wake of this thread; the next piece waits for
// the turn's end, posted after everything the work posted, its drops included.
void ProviderChain::runWhenFree() {
    if (turnTaken_ || queue_.empty()) {
        return;
    }
    turnTaken_ = true;
    const std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    work();
    QMetaObject::invokeMethod(
        providerSide_.get(),
        [this] {
            turnTaken_ = false;
            runWhenFree();
        },
        Qt::QueuedConnection);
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
    served_.reset();
    const ProviderCandidate* candidate = candidateToUse();
    providerName_ = candidate != nullptr ? candidate->name : "";
    servedOnMain_ = candidate != nullptr && candidate->answersAtOnce;
    if (servedOnMain_) {
        toMain([this, candidate] { serveOnMain(*candidate); });
        return;
    }
    if (candidate != nullptr) {
        served_ =
            serve(*candidate, combination_,
                  [this](const std::optional<InputSource>& current) { tellWatcher(current); });
    }
    if (!served_) {
        providerName_.clear();
    }
    toMain([this, name = providerName_] {
        mainServed_.reset();
        chosenName_ = name;
    });
    tellCurrent();
}

void ProviderChain::tellCurrent() {
    if (servedOnMain_) {
        toMain([this] { tellMainCurrent(); });
        return;
    }
    tellWatcher(served_ ? served_->provider().currentKeyboardInputSource() : std::nullopt);
}

void ProviderChain::tellWatcher(std::optional<InputSource> current) {
    toMain([this, current = std::move(current)] { tellWatcherHere(current); });
}

void ProviderChain::tellWatcherHere(const std::optional<InputSource>& current) {
    if (currentWatcher_) {
        currentWatcher_(current);
    }
}

void ProviderChain::serveOnMain(const ProviderCandidate& candidate) {
    mainServed_ =
        serve(candidate, mainCombination_,
              [this](const std::optional<InputSource>& current) { tellWatcherHere(current); });
    chosenName_ = mainServed_ ? candidate.name : "";
    tellMainCurrent();
}

void ProviderChain::tellMainCurrent() {
    tellWatcherHere(mainServed_ ? mainServed_->provider().currentKeyboardInputSource()
                                : std::nullopt);
}

// The work queued before decides where the provider serving lives, so it is waited for first;
// when that is the main thread, what the provider thread sent back meanwhile is run first.
template <typename Result>
Result ProviderChain::ask(const std::function<Result(InputSourceProvider&)>& question,
                          Result none) {
    std::optional<Result> answer =
        waitFor<std::optional<Result>>([this, &question, &none]() -> std::optional<Result> {
            if (servedOnMain_) {
                return std::nullopt;
            }
            return served_ ? question(served_->provider()) : none;
        });
    if (answer) {
        return std::move(*answer);
    }
    QCoreApplication::sendPostedEvents(&mainSide_);
    return mainServed_ ? question(mainServed_->provider()) : none;
}

std::optional<std::vector<InputSource>> ProviderChain::enabledKeyboardInputSources() {
    return ask<std::optional<std::vector<InputSource>>>(
        [](InputSourceProvider& provider) { return provider.enabledKeyboardInputSources(); },
        std::nullopt);
}

std::optional<InputSource> ProviderChain::currentKeyboardInputSource() {
    return ask<std::optional<InputSource>>(
        [](InputSourceProvider& provider) { return provider.currentKeyboardInputSource(); },
        std::nullopt);
}

int ProviderChain::selectInputSource(const InputSource& source) {
    return ask<int>(
        [&source](InputSourceProvider& provider) { return provider.selectInputSource(source); },
        kSelectionFailed);
}

void ProviderChain::switchInputSource(InputSourceChooser choose,
                                      std::function<void(const SwitchOutcome&)> done) {
    if (mainServed_) {
        mainServed_->switchTo(std::move(choose), std::move(done));
        return;
    }
    submit([this, choose = std::move(choose), done = std::move(done)]() mutable {
        auto endOnMain = [this, done](const SwitchOutcome& outcome) {
            toMain([done, outcome] { done(outcome); });
        };
        if (!served_) {
            endOnMain({SwitchOutcome::Kind::unavailable, std::nullopt, 0});
            return;
        }
        served_->switchTo(std::move(choose), endOnMain);
    });
}

void ProviderChain::combinationChosen(const std::string& shiftRawValue,
                                      const std::string& key2RawValue) {
    mainCombination_.emplace(shiftRawValue, key2RawValue);
    if (mainServed_) {
        mainServed_->provider().combinationChosen(shiftRawValue, key2RawValue);
    }
    submit([this, shiftRawValue, key2RawValue] {
        combination_.emplace(shiftRawValue, key2RawValue);
        if (served_) {
            served_->provider().combinationChosen(shiftRawValue, key2RawValue);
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
