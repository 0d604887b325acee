#include "platform/linux/x11/xinput_event_tap.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <optional>

#include "platform/linux/keys/key_codes.h"
#include "platform/linux/keys/keyboard_state.h"
#include "platform/linux/loop/descriptor_watcher.h"
#include "platform/linux/x11/x_display.h"
#include "platform/linux/x11/x_event_queue.h"

namespace keyturn::platform::x11 {

namespace {

// X's numbers of the wheel's "buttons": up, down, left, right. A scroll is no click.
constexpr int kFirstWheelButton = 4;
constexpr int kLastWheelButton = 7;

// The event type of a press of X's button number; none for the wheel.
std::optional<std::uint32_t> mouseDownType(int button) {
    if (button >= kFirstWheelButton && button <= kLastWheelButton) {
        return std::nullopt;
    }
    switch (button) {
        case Button1:
            return kEventTypeLeftMouseDown;
        case Button3:
            return kEventTypeRightMouseDown;
        default:
            return kEventTypeOtherMouseDown;
    }
}

class XInputEventTapPort : public EventTapPort {
public:
    XInputEventTapPort(DisplayPtr display, int xinputOpcode, std::uint64_t eventMask,
                       TapCallback callback)
        : display_(std::move(display)),
          xinputOpcode_(xinputOpcode),
          eventMask_(eventMask),
          callback_(std::move(callback)) {}

    std::unique_ptr<RunLoopSource> createRunLoopSource() override {
        return std::make_unique<RunLoopSource>();
    }

    void addToMainRunLoop(RunLoopSource&) override {
        watcher_ = std::make_unique<loop::DescriptorWatcher>(ConnectionNumber(display_.get()),
                                                             [this] { drain(); });
    }

    void enable(bool enabled) override {
        if (enabled) {
            // Keys held from before are unknown: their releases are dropped as unmatched.
            state_ = keys::KeyboardState();
            state_.setCapsLocked(capsLocked());
        }
        selectRawEvents(enabled);
    }

private:
    bool capsLocked() {
        XkbStateRec xkbState{};
        return XkbGetState(display_.get(), XkbUseCoreKbd, &xkbState) == Success &&
               (xkbState.locked_mods & LockMask) != 0;
    }

    // Button presses are selected only when asked for: every click wakes the program then.
    void selectRawEvents(bool enabled) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (enabled) {
            XISetMask(bits, XI_RawKeyPress);
            XISetMask(bits, XI_RawKeyRelease);
            if ((eventMask_ & kMouseDownEventMask) != 0) {
                XISetMask(bits, XI_RawButtonPress);
            }
        }
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(display_.get(), DefaultRootWindow(display_.get()), &mask, 1);
        // Synced, not only flushed: the server does not serve clients in the order they sent,
        // so keys another client sends after we said we listen could come before the selection.
        // What the sync's reading queued is taken now; the socket will not wake us for it.
        XSync(display_.get(), False);
        takeQueuedEvents(display_.get(), [this](XEvent& event) { handle(event.xcookie); });
    }

    void drain() {
        takeArrivedEvents(display_.get(), [this](XEvent& event) { handle(event.xcookie); });
    }

    void handle(XGenericEventCookie& cookie) {
        if (cookie.type != GenericEvent || cookie.extension != xinputOpcode_ ||
            !XGetEventData(display_.get(), &cookie)) {
            return;
        }
        if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
            const auto& raw = *static_cast<const XIRawEvent*>(cookie.data);
            handleKey(static_cast<unsigned>(raw.detail), actionOf(cookie.evtype, raw.flags));
        } else if (cookie.evtype == XI_RawButtonPress) {
            handleButton(static_cast<const XIRawEvent*>(cookie.data)->detail);
        }
        XFreeEventData(display_.get(), &cookie);
    }

    static keys::KeyAction actionOf(int evtype, int flags) {
        if (evtype == XI_RawKeyRelease) {
            return keys::KeyAction::release;
        }
        return (flags & XIKeyRepeat) != 0 ? keys::KeyAction::repeat : keys::KeyAction::press;
    }

    void handleKey(unsigned xKeycode, keys::KeyAction action) {
        if (xKeycode < keys::kXKeycodeOffset) {
            return;
        }
        const auto event = state_.apply(xKeycode - keys::kXKeycodeOffset, action);
        if (!event || !keys::inEventMask(eventMask_, event->type)) {
            return;
        }
        const TapEvent tapEvent{event->keyCode, event->flags};
        callback_(event->type, &tapEvent);
    }

    void handleButton(int button) {
        const auto type = mouseDownType(button);
        if (!type || !keys::inEventMask(eventMask_, *type)) {
            return;
        }
        const TapEvent tapEvent{0, state_.flags()};
        callback_(*type, &tapEvent);
    }

    DisplayPtr display_;
    int xinputOpcode_;
    std::uint64_t eventMask_;
    TapCallback callback_;
    keys::KeyboardState state_;
    std::unique_ptr<loop::DescriptorWatcher> watcher_;
};

bool hasXInput2(Display* display, int& opcode) {
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        return false;
    }
    // Announcing 2.2 makes the server send raw events also while another client grabs the
    // keyboard (an open menu, a game).
    int major = 2;
    int minor = 2;
    return XIQueryVersion(display, &major, &minor) == Success;
}

}  // namespace

std::unique_ptr<EventTapPort> XInputEventTapService::createTap(std::uint64_t eventMask,
                                                               TapCallback callback) {
    auto display = openDisplay();
    int opcode = 0;
    if (!display || !hasXInput2(display.get(), opcode)) {
        return nullptr;
    }
    return std::make_unique<XInputEventTapPort>(std::move(display), opcode, eventMask,
                                                std::move(callback));
}

}  // namespace keyturn::platform::x11
