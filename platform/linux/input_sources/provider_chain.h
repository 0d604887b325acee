#pragma once

#include <QObject>
#include <QThread>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"
#include "platform/linux/input_sources/served_provider.h"

namespace keyturn::platform::input_sources {

// The input-source service of the session: of the candidates, in their order, the first whose
// service is present serves every request, or the one the user forced by name. It chooses once
// when made and again whenever a watched service appears or leaves or the provider serving says
// its service is lost, and each choice is posted
// as the notice "log.inputSourcesChosen" with the provider's description and its sources.
// With no provider every list and current source is none and every selection fails.
//
// A provider lives on a thread of the chain's own, with its own event loop, unless it answers
// at once (ProviderCandidate::answersAtOnce): choosing, making, every call and every notice of
// a provider happen there, so a service that is slow or stopped never holds the main thread.
// Work reaches that thread one piece at a time, in the order asked for, each in a turn of its
// loop of its own; results, notices and the current-source watcher come back to the main
// thread in order. A provider that answers at once is chosen there too, then made and called
// on the main thread. Either way a switch whose selection was reported failed but shows later
// as the provider's current source is posted as the notice "log.inputSourceSelectedLate".
class ProviderChain : public InputSourceService {
public:
    // forced: the name of the candidate to use whatever is present (KEYTURN_INPUT_SOURCES);
    // a name no candidate has is said in a notice and then ignored.
    ProviderChain(std::vector<ProviderCandidate> candidates, std::optional<std::string> forced);
    ~ProviderChain() override;

    // These three wait on the main thread for the work queued before them and their own: for
    // tests and tools; the switch path never uses them.
    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    int selectInputSource(const InputSource& source) override;

    // Returns at once; the whole switch has one time budget, kLongestCallMilliseconds.
    void switchInputSource(InputSourceChooser choose,
                           std::function<void(const SwitchOutcome&)> done) override;
    // Kept, so a provider chosen later hears of it too.
    void combinationChosen(const std::string& shiftRawValue,
                           const std::string& key2RawValue) override;
    // Told of the provider's change notices and of the chain's own switches.
    void watchCurrentInputSource(
        std::function<void(const std::optional<InputSource>&)> changed) override;

    // The name of the candidate serving, as last heard on the main thread; empty when none
    // does (or before the first choice came back).
    const std::string& chosenName() const { return chosenName_; }

private:
    using Combination = std::pair<std::string, std::string>;

    // On the provider thread.
    void choose();
    void serviceChanged(const std::string& name);
    const ProviderCandidate* candidateToUse() const;
    // Tells the watcher the current source of the provider serving, wherever it lives.
    void tellCurrent();
    void tellWatcher(std::optional<InputSource> current);
    void runWhenFree();

    // On the main thread.
    void serveOnMain(const ProviderCandidate& candidate);
    void tellMainCurrent();
    void tellWatcherHere(const std::optional<InputSource>& current);
    // The answer of the provider serving, asked where it lives; none without one.
    template <typename Result>
    Result ask(const std::function<Result(InputSourceProvider&)>& question, Result none);

    // From the main thread: queues work for the provider thread.
    void submit(std::function<void()> work);
    // Queues work and waits for its result.
    template <typename Result>
    Result waitFor(std::function<Result()> work);
    // From the provider thread: runs work on the main thread, after what was sent before.
    void toMain(std::function<void()> work);

    // Lives on the main thread: what the provider thread sends comes through it, and dies
    // with it.
    QObject mainSide_;
    QThread thread_;
    // Lives on the provider thread: what the main thread sends goes through it.
    std::unique_ptr<QObject> providerSide_;

    // Provider thread only, but for candidates_, which nothing changes once the thread runs.
    std::vector<ProviderCandidate> candidates_;
    std::optional<std::string> forced_;
    std::unique_ptr<ServedProvider> served_;
    // The candidate chosen, though it may be served on the main thread.
    std::string providerName_;
    bool servedOnMain_ = false;
    std::optional<Combination> combination_;
    std::deque<std::function<void()>> queue_;
    // Whether a piece of work ran in this turn of the loop.
    bool turnTaken_ = false;

    // Main thread only.
    std::string chosenName_;
    std::unique_ptr<ServedProvider> mainServed_;
    std::optional<Combination> mainCombination_;
    std::function<void(const std::optional<InputSource>&)> currentWatcher_;
    // Last, so no watch calls back into a chain that is partly gone.
    std::vector<std::unique_ptr<PresenceWatch>> watches_;
};

// The value of KEYTURN_INPUT_SOURCES, or none when it is unset or empty.
std::optional<std::string> forcedProviderFromEnvironment();

}  // namespace keyturn::platform::input_sources
