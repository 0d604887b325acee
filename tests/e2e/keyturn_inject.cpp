// Presses keys on the X display named by DISPLAY, as a keyboard would:
//
//   keyturn_inject down:50 down:37 up:37 up:50 pause:250 down:50 ...
//
// down:N and up:N press and release the key with X keycode N (Shift_L 50, Control_L 37 ...);
// pause:N waits N milliseconds. Each key is sent through XTest and handled by the server
// before the next one. Exit status 0, or 2 for a bad argument, 1 without a display.

#include <charconv>
#include <chrono>
#include <iostream>
#include <string_view>
#include <thread>

#include "test_x_client.h"

namespace {

bool parseNumber(std::string_view text, unsigned& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// Runs one argument; false when it is not understood.
bool run(keyturn::testing::TestXClient& client, std::string_view argument) {
    const auto colon = argument.find(':');
    unsigned number = 0;
    if (colon == std::string_view::npos || !parseNumber(argument.substr(colon + 1), number)) {
        return false;
    }
    const std::string_view verb = argument.substr(0, colon);
    if (verb == "pause") {
        std::this_thread::sleep_for(std::chrono::milliseconds(number));
    } else if (verb == "down" || verb == "up") {
        client.key(number, verb == "down");
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    keyturn::testing::TestXClient client;
    if (!client.connected()) {
        std::cerr << "keyturn_inject: cannot open the X display\n";
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (!run(client, argv[i])) {
            std::cerr << "keyturn_inject: not understood: " << argv[i] << "\n";
            return 2;
        }
    }
    return 0;
}
