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
// How long a lock must stay after it was seen before it counts: a desktop that puts the group
// back answers the very notification we wait for, within a few milliseconds.
constexpr auto kPutBackWindow = std::chrono::milliseconds(20);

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
    watcher_ = std::make_unique<loop::DescriptorWatcher>(ConnectionNumber(display_.get()),
                                                         [this] { takeArrivedEvents(); });
}

void XkbGroupsProvider::takeEvent(const XEvent& event) {
    if (event.type != xkbEventBase_) {
        return;
    }
    const auto& xkbEvent = reinterpret_cast<const XkbEvent&>(event);
    if (xkbEvent.any.xkb_type == XkbStateNotify) {
        lockedGroup_ = static_cast<unsigned>(xkbEvent.state.locked_group);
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
// events in Xlib's reader, and those are taken at once.
const std::optional<std::vector<InputSource>>& XkbGroupsProvider::currentGroups() {
    if (display_) {
        takeQueuedEvents();
        if (!groups_) {
            groups_ = readGroups(display_.get());
            takeArrivedEvents();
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

bool XkbGroupsProvider::lockTook(unsigned target) {
    const auto deadline = callDeadline();
    while (lockedGroup_ != target) {
        if (!takeEventsUntil(deadline)) {
            return false;
        }
    }
    const auto settled = std::min(deadline, Clock::now() + kPutBackWindow);
    while (lockedGroup_ == target && takeEventsUntil(settled)) {
    }
    return lockedGroup_ == target;
}

int XkbGroupsProvider::selectInputSource(const InputSource& source) {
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
    return lockTook(target) ? 0 : kSelectionFailed;
}

ProviderCandidate xkbCandidate() {
    return {
        .name = "xkb",
        .description = "XKB groups",
        .present = displayHasXkb,
        .make = [] { return std::make_unique<XkbGroupsProvider>(); },
        .watch = nullptr,
    };
}

}  // namespace keyturn::platform::input_sources::xkb
