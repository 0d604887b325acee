#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/api/input_sources.h"

namespace keyturn::platform::input_sources {

// One kind of input-source service a session can have (an input-method framework, a
// desktop's own layout service, the XKB groups of the X server). The chain asks each in turn
// and serves every request through the one it chose.
//
// Every provider keeps to these rules: identifiers are "<provider>:<name>"; a selection is
// read back and one that did not take returns a non-zero status, never 0; no call waits
// longer than kLongestCallMilliseconds, nor past the deadline of the switch it is part of
// (SwitchBudget). A provider is made, called and destroyed on one thread, the chain's provider
// thread unless it answers at once (see ProviderCandidate), and calls back
// (switchInputSource's done, watchCurrentInputSource) on that thread. One whose service stops
// sending change notices for good says so there (serviceLost), and is made anew.
using InputSourceProvider = InputSourceService;

// The longest any provider may keep its thread waiting for its service, and the budget of one
// whole switch.
inline constexpr int kLongestCallMilliseconds = 250;

// Status of a selection whose service did not answer, refused, or did not take it.
inline constexpr int kSelectionFailed = -50;

// Watches one service appear on or leave the session; the watch ends when this is destroyed.
class PresenceWatch {
public:
    virtual ~PresenceWatch() = default;
};

// How the chain finds and makes one provider: everything the program says and knows of it.
struct ProviderCandidate {
    // The value of KEYTURN_INPUT_SOURCES and --input-sources that forces this provider, e.g.
    // "fcitx5".
    std::string name;
    // What its sources are, for the start-up line and the help, e.g. "fcitx5 input methods".
    std::string description;
    // Whether this session has the provider's service right now; cheap, never blocks longer
    // than kLongestCallMilliseconds. Asked on the provider thread.
    std::function<bool()> present;
    // Makes the provider, on the provider thread; called only after present() said yes (or
    // when it is forced).
    std::function<std::unique_ptr<InputSourceProvider>()> make;
    // Optional: starts watching the service appear or leave; calls changed() on the main thread
    // each time, so the chain can choose again. Without it the provider is re-chosen only when
    // it says its service is lost.
    std::function<std::unique_ptr<PresenceWatch>(std::function<void()> changed)> watch;
    // Whether its provider never waits on the switch path (it waits only for the X server,
    // whose loss ends the program, and switches without waiting for the read-back): it is then
    // made and called on the main thread, sparing each switch two hops between threads.
    bool answersAtOnce = false;
};

}  // namespace keyturn::platform::input_sources
