#pragma once

#include <functional>
#include <string>

namespace keyturn::platform::evdev {

// What the monitor needs to know of the login session the program runs in: the keyboards of
// its seat are the user's, and only while the session is in front (another VT or another
// user's session gets the keys otherwise).
class LoginSession {
public:
    virtual ~LoginSession() = default;
    // The seat the session sits at.
    virtual std::string seat() const = 0;
    // Whether the session is the one in front of its seat now.
    virtual bool isActive() const = 0;
    // changed is called with each change of isActive(), on the main thread.
    virtual void watchActive(std::function<void(bool active)> changed) = 0;
};

// The seat of a keyboard whose device names none.
inline constexpr const char* kDefaultSeat = "seat0";

}  // namespace keyturn::platform::evdev
