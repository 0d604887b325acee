#pragma once

#include <optional>
#include <string>

namespace keyturn::platform {

// The lock file that lets one instance run per user and display: in runtimeDirectory (or /tmp
// when it is none or empty), named after the user id and the display ("none" without one).
std::string singleInstanceLockPath(const std::optional<std::string>& runtimeDirectory,
                                   unsigned userId, const std::optional<std::string>& display);
// The same, from XDG_RUNTIME_DIR, the real user id and DISPLAY.
std::string singleInstanceLockPath();

// An exclusive lock on a file, held for the life of the object (and of the process: the
// descriptor is not inherited by children).
class SingleInstanceLock {
public:
    enum class State {
        acquired,
        // Another instance holds it.
        heldElsewhere,
        // The file could not be opened or locked; nothing can be said about other instances.
        unavailable,
    };

    explicit SingleInstanceLock(const std::string& path);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State state() const { return state_; }

private:
    int descriptor_ = -1;
    State state_ = State::unavailable;
};

}  // namespace keyturn::platform
