#pragma once

#include <optional>
#include <string>
#include <vector>

namespace keyturn::platform {

// The lock file that lets one instance run per user and X server: in directory, named after
// the user id and the server ("none" without one).
std::string singleInstanceLockPath(const std::string& directory, unsigned userId,
                                   const std::string& server);

// The first candidate that is a directory of the user's that no one else may write, else
// fallback, made for the user alone when missing and then checked the same way; none when no
// such directory can be had. Links are never followed, so a directory planted in a shared
// place by someone else is refused.
std::optional<std::string> userPrivateDirectory(const std::vector<std::string>& candidates,
                                                const std::string& fallback, unsigned userId);

// The lock for this user and the given server: in XDG_RUNTIME_DIR, else /run/user/<uid>, else
// /tmp/orvane-keyturn-<uid>, so a start with the variable and one without find the same file
// wherever the session's runtime directory is the usual one. None when no safe directory is.
std::optional<std::string> singleInstanceLockPath(const std::string& server);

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
