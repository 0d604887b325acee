#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/linux/x11/x_display.h"

namespace keyturn::testing {

// A client of the test's X server that presses keys as a keyboard would (XTest, by raw X
// keycode) and reads and sets the locked layout group. Never a tool that re-locks the group
// around each key it sends: that would undo the very switch under test.
class TestXClient {
public:
    // Connects to DISPLAY, or to the display named; connected() tells whether that worked.
    TestXClient();
    explicit TestXClient(const std::string& displayName);
    bool connected() const { return display_ != nullptr; }

    // Presses or releases a key and waits until the server has handled it.
    void key(unsigned xKeycode, bool down);
    // Sends the press or release without waiting for the server.
    void sendKey(unsigned xKeycode, bool down);
    // Presses and releases a mouse button (X's number) and waits until the server has handled it.
    void click(unsigned button);

    unsigned lockedGroup();
    void lockGroup(unsigned group);

    // Asks the server to report changes of the keyboard group.
    void watchGroupChanges();
    // Waits for the next group change, at most for the given time; whether one came.
    bool waitForGroupChange(std::chrono::milliseconds limit);

private:
    // Drops the connection when the server has no XKB.
    void checkXkb();

    platform::x11::DisplayPtr display_;
    int xkbEventBase_ = 0;
};

}  // namespace keyturn::testing
