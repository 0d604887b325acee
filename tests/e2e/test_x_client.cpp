#include "test_x_client.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

namespace keyturn::testing {

TestXClient::TestXClient() : display_(platform::x11::openDisplay()) {
    checkXkb();
}

TestXClient::TestXClient(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str())) {
    checkXkb();
}

void TestXClient::checkXkb() {
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (display_ &&
        !XkbQueryExtension(display_.get(), &opcode, &xkbEventBase_, &error, &major, &minor)) {
        display_.reset();
    }
}

void TestXClient::sendKey(unsigned xKeycode, bool down) {
    XTestFakeKeyEvent(display_.get(), xKeycode, down ? True : False, CurrentTime);
    XFlush(display_.get());
}

void TestXClient::key(unsigned xKeycode, bool down) {
    sendKey(xKeycode, down);
    XSync(display_.get(), False);
}

void TestXClient::click(unsigned button) {
    for (const Bool down : {True, False}) {
        XTestFakeButtonEvent(display_.get(), button, down, CurrentTime);
    }
    XSync(display_.get(), False);
}

unsigned TestXClient::lockedGroup() {
    XkbStateRec state{};
    XkbGetState(display_.get(), XkbUseCoreKbd, &state);
    return state.locked_group;
}

void TestXClient::lockGroup(unsigned group) {
    XkbLockGroup(display_.get(), XkbUseCoreKbd, group);
    XSync(display_.get(), False);
}

void TestXClient::watchGroupChanges() {
    XkbSelectEventDetails(display_.get(), XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                          XkbGroupStateMask);
    XSync(display_.get(), False);
}

bool TestXClient::waitForGroupChange(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            const auto& notice = reinterpret_cast<const XkbEvent&>(event);
            if (event.type == xkbEventBase_ && notice.any.xkb_type == XkbStateNotify &&
                (notice.state.changed & XkbGroupStateMask) != 0) {
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{ConnectionNumber(display_.get()), POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
    }
}

}  // namespace keyturn::testing
