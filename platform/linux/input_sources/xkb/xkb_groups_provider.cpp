#include "platform/linux/input_sources/xkb/xkb_groups_provider.h"

#include <X11/XKBlib.h>
#include <poll.h>
#include <string>

#include "platform/linux/input_sources/common/switch_budget.h"
#include "platform/linux/input_sources/xkb/keymap_names.h"
#include "platform/linux/x11/x_event_queue.h"

namespace keyturn::platform::input_sources::xkb {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kIdentifierPrefix = "xkb:";

constexpr unsigned long kKeymapChanges =
    XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask | XkbControlsNotifyMask;

std::string atomName(Display* display, Atom atom) {
    if (atom == None) {
        return "";
    }
    char* name = XGetAtomName(display, atom);
    std::string text = name != nullptr ? name : "";
    XFree(name);
    return text;
}

// The groups of the keymap as input sources, or none when the keymap cannot be read.
std::optional<std::vector<InputSource>> readGroups(Display* display) {
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<InputSource>> sources;
    if (XkbGetControls(display, XkbGroupsWrapMask, keyboard) == Success && keyboard->ctrls &&
        XkbGetNames(display, XkbSymbolsNameMask | XkbGroupNamesMask, keyboard) == Success &&
        keyboard->ctrls->num_groups > 0) {
        const unsigned count = keyboard->ctrls->num_groups;
        const auto layouts =
            layoutsFromSymbolsName(atomName(display, keyboard->names->symbols), count);
        sources.emplace();
        for (unsigned group = 0; group < count; ++group) {
            // The group's own name is the layout's description, e.g. "English (US)".
            const std::string description = atomName(display, keyboard->names->groups[group]);
            std::string name = layouts[group].empty() ? description : layouts[group];
            if (name.empty()) {
                name = "group" + std::to_string(group + 1);
            }
            sources->push_back({group, kIdentifierPrefix + name, kTISCategoryKeyboardInputSource,
                                kTISTypeKeyboardLayout,
                                description.empty() ? std::nullopt : std::optional(description)});
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return sources;
}

// The X server is the one DISPLAY names for the whole run (losing it ends the program), so
// whether it has XKB is asked once, on a connection closed right after.
bool displayHasXkb() {
    static const bool hasXkb = [] {
        int opcode = 0;
        int eventBase = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        const x11::DisplayPtr display = x11::openDisplay();
        return display &&
               XkbQueryExtension(display.get(), &opcode, &eventBase, &error, &major, &minor);
    }();
    return hasXkb;
}

}  // namespace

XkbGroupsProvider::XkbGroupsProvider() : display_(x11::openDisplay()) {
    decideTimer_.setSingleShot(true);
    decideTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&decideTimer_, &QTimer::timeout, [this] { decidePendingSwitch(); });
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!display_ ||
        !XkbQueryExtension(display_.get(), &opcode, &xkbEventBase_, &error, &major, &minor)) {
        display_.reset();
        return;
    }
    XkbSelectEvents(display_.get(), XkbUseCoreKbd, kKeymapChanges, kKeymapChanges);
    XkbSelectEventDetails(display_.get(), XkbUseCoreKbd, XkbStateNotify, XkbGroupLockMask,
                          XkbGroupLockMask);
    XkbStateRec state{};
    if (XkbGetState(display_.get(), XkbUseCoreKbd, &state) == Success) {
        lockedGroup_ = state.locked_group;
    }
    watcher_ = std::make_unique<loop::DescriptorWatcher>(ConnectionNumber(display_.get()), [this] {
        takeArrivedEvents();
        if (pending_) {
            decidePendingSwitch();
        }
    });
}

void XkbGroupsProvider::takeEvent(const XEvent& event) {
    if (event.type != xkbEventBase_) {
        return;
    }
    const auto& xkbEvent = reinterpret_cast<const XkbEvent&>(event);
    if (xkbEvent.any.xkb_type == XkbStateNotify) {
        lockedGroup_ = static_cast<unsigned>(xkbEvent.state.locked_group);
        if (lockCheck_) {
            lockCheck_->groupLocked(lockedGroup_, Clock::now());
        }
    } else {
        groups_.reset();
    }
}

void XkbGroupsProvider::takeArrivedEvents() {
    x11::takeArrivedEvents(display_.get(), [this](const XEvent& event) { takeEvent(event); });
}

void XkbGroupsProvider::takeQueuedEvents() {
    x11::takeQueuedEvents(display_.get(), [this](const XEvent& event) { takeEvent(event); });
}

// Xlib's flush reads what has arrived and queues it, so a wait looks at that queue first and
// reads the socket only once poll says there is more: no read between the lock and the
// server's turn to handle it.
bool XkbGroupsProvider::takeEventsUntil(Clock::time_point deadline) {
    const int descriptor = ConnectionNumber(display_.get());
    while (XEventsQueued(display_.get(), QueuedAlready) == 0) {
        const int left = millisecondsUntil(deadline);
        pollfd connection{descriptor, POLLIN, 0};
        if (left == 0 || poll(&connection, 1, left) <= 0) {
            return false;
        }
        XEventsQueued(display_.get(), QueuedAfterReading);
    }
    takeQueuedEvents();
    return true;
}

// The watcher keeps the state current between switches, so a switch reads nothing from the
// server: it takes what Xlib already holds. Reading the groups is a round trip that can leave
// events in Xlib's reader, and those are taken at once. Among them can be the notifications of
// the very change that made us read: the groups are read once more then, and what comes after
// is left to the watcher.
const std::optional<std::vector<InputSource>>& XkbGroupsProvider::currentGroups() {
    if (display_) {
        takeQueuedEvents();
        if (!groups_) {
            groups_ = readGroups(display_.get());
            takeArrivedEvents();
        }
        if (!groups_) {
            groups_ = readGroups(display_.get());
        }
    }
    return groups_;
}

std::optional<std::vector<InputSource>> XkbGroupsProvider::enabledKeyboardInputSources() {
    return currentGroups();
}

// The locked group can lie beyond the group count right after a keymap change, hence the
// modulo.
std::optional<InputSource> XkbGroupsProvider::currentKeyboardInputSource() {
    const auto& sources = currentGroups();
    if (!sources || sources->empty()) {
        return std::nullopt;
    }
    return (*sources)[lockedGroup_ % sources->size()];
}

std::optional<int> XkbGroupsProvider::sendLock(const InputSource& source) {
    const auto& sources = currentGroups();
    if (!sources || source.handle >= sources->size()) {
        return kSelectionFailed;
    }
    const auto target = static_cast<unsigned>(source.handle);
    if (target == lockedGroup_) {
        return 0;
    }
    if (!XkbLockGroup(display_.get(), XkbUseCoreKbd, target)) {
        return kSelectionFailed;
    }
    XFlush(display_.get());
    lockCheck_.emplace(target, callDeadline());
    takeQueuedEvents();
    return std::nullopt;
}

int XkbGroupsProvider::selectInputSource(const InputSource& source) {
    if (const std::optional<int> status = sendLock(source)) {
        return *status;
    }
    std::optional<bool> took;
    while (!(took = lockCheck_->took(Clock::now()))) {
        takeEventsUntil(lockCheck_->decidedBy());
    }
    lockCheck_.reset();
    return *took ? 0 : kSelectionFailed;
}

void XkbGroupsProvider::switchInputSource(InputSourceChooser choose,
                                          std::function<void(const SwitchOutcome&)> done) {
    // The groups kept, not a copy of them.
    const auto& groups = currentGroups();
    std::variant<InputSource, SwitchOutcome> chosen =
        sourceToSelect(groups, groups ? currentKeyboardInputSource() : std::nullopt, choose);
    if (const auto* outcome = std::get_if<SwitchOutcome>(&chosen)) {
        done(*outcome);
        return;
    }
    InputSource& source = std::get<InputSource>(chosen);
    if (const std::optional<int> status = sendLock(source)) {
        done(selectionOutcome(std::move(source), *status));
        return;
    }
    pending_.emplace(PendingSwitch{std::move(source), std::move(done)});
    decidePendingSwitch();
}

// Xlib may hold the notification sought, read along with another reply: it is taken first.
void XkbGroupsProvider::decidePendingSwitch() {
    takeQueuedEvents();
    const std::optional<bool> took = lockCheck_->took(Clock::now());
    if (!took) {
        decideTimer_.start(millisecondsUntil(lockCheck_->decidedBy()));
        return;
    }
    decideTimer_.stop();
    PendingSwitch ended = std::move(*pending_);
    pending_.reset();
    lockCheck_.reset();
    ended.done(selectionOutcome(std::move(ended.source), *took ? 0 : kSelectionFailed));
}

ProviderCandidate xkbCandidate() {
    return {
        .name = "xkb",
        .description = "XKB groups",
        .present = displayHasXkb,
        .make = [] { return std::make_unique<XkbGroupsProvider>(); },
        .watch = nullptr,
        .answersAtOnce = true,
    };
}

}  // namespace keyturn::platform::input_sources::xkb
