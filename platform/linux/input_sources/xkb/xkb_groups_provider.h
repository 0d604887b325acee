#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/input_sources/input_source_provider.h"
#include "platform/linux/input_sources/xkb/lock_check.h"
#include "platform/linux/loop/descriptor_watcher.h"
#include "platform/linux/x11/x_display.h"

// Xlib's event, declared so that users of this class need no Xlib header.
union _XEvent;

namespace keyturn::platform::input_sources::xkb {

// The groups of the current XKB keymap as keyboard layouts, in group order. A source's handle
// is its group index; its identifier is "xkb:" plus the layout as the compiled keymap names it
// (its symbols name, else the group's name, else "group<N>"), never the rules property that
// goes stale when a keymap is loaded by other means.
//
// Nothing is asked of the server on the switch path beyond the lock itself: the locked group
// is kept from the server's state notifications, taken in by a watcher on the event loop as
// they come, and the groups are read again only after it reported a change of the keymap. A
// lock is checked from the same notifications (see LockCheck): a switch sends the lock and
// returns, and its outcome comes when the check is decided, by a notification or a timer on
// the loop, so the loop runs meanwhile.
class XkbGroupsProvider : public InputSourceProvider {
public:
    // Opens an X connection of its own; without one (or without XKB) there are no sources
    // and every selection fails.
    XkbGroupsProvider();

    std::optional<std::vector<InputSource>> enabledKeyboardInputSources() override;
    std::optional<InputSource> currentKeyboardInputSource() override;
    // Locks the source's group and waits for the check: 0 once the server reports it locked
    // and nobody put it back; kSelectionFailed when the group does not exist, the lock was not
    // seen in time, or the group was put back. Not while a switch is pending.
    int selectInputSource(const InputSource& source) override;
    // The same without waiting: done is called from the loop when the check is decided. One
    // switch at a time: the caller asks for the next after done.
    void switchInputSource(InputSourceChooser choose,
                           std::function<void(const SwitchOutcome&)> done) override;

private:
    // A switch whose lock was sent and is being checked.
    struct PendingSwitch {
        InputSource source;
        std::function<void(const SwitchOutcome&)> done;
    };

    // The groups as the server last reported them; none without a display or a readable
    // keymap.
    const std::optional<std::vector<InputSource>>& currentGroups();
    // Takes in every event that has arrived, without waiting.
    void takeArrivedEvents();
    // Takes in the events Xlib has already read, without a system call.
    void takeQueuedEvents();
    // Waits until the deadline for events; false when none came.
    bool takeEventsUntil(std::chrono::steady_clock::time_point deadline);
    void takeEvent(const _XEvent& event);
    // Sends the lock of the source's group and starts checking it. The selection's status when
    // it is known at once: 0 when the group is locked already (nothing is sent),
    // kSelectionFailed when the group does not exist or the lock could not be sent.
    std::optional<int> sendLock(const InputSource& source);
    // Ends the pending switch once its check is decided, else sets the timer for when it can be.
    void decidePendingSwitch();

    x11::DisplayPtr display_;
    int xkbEventBase_ = 0;
    std::optional<std::vector<InputSource>> groups_;
    unsigned lockedGroup_ = 0;
    std::optional<LockCheck> lockCheck_;
    std::optional<PendingSwitch> pending_;
    QTimer decideTimer_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

// How the chain finds the XKB groups: an X display with the XKB extension. Never watched; its
// provider answers at once, so it lives on the main thread.
ProviderCandidate xkbCandidate();

}  // namespace keyturn::platform::input_sources::xkb
