#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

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

// The running instance's door for later starts: a Unix socket beside the lock file. A later
// start rings it and waits for the instance's answer, one byte the instance writes when its
// event loop takes the ring.
class InstanceDoorbell {
public:
    // Listens beside the lock file; only the lock's holder may make one. Without a socket (the
    // path too long, no permission) later starts are simply not heard. rung is called for each
    // ring answered, not for one whose ringer has given up waiting.
    InstanceDoorbell(const std::string& lockPath, std::function<void()> rung);
    ~InstanceDoorbell();
    InstanceDoorbell(const InstanceDoorbell&) = delete;
    InstanceDoorbell& operator=(const InstanceDoorbell&) = delete;

private:
    void answer();

    std::string path_;
    int descriptor_ = -1;
    std::function<void()> rung_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

enum class Ring {
    answered,
    // Nobody listens at the door (the instance is still starting, or cannot be reached).
    noDoorbell,
    // The instance did not answer in time: it is stopped or hung.
    noAnswer,
};

// A running instance answers from its event loop within milliseconds; one that has not
// answered after this long is not serving it.
inline constexpr std::chrono::milliseconds kRingAnswerLimit{2000};

// Rings the doorbell of the instance that holds the lock at lockPath and waits at most limit
// for its answer, never blocking longer: not in connecting to a door whose queue is full either.
Ring ringRunningInstance(const std::string& lockPath,
                         std::chrono::milliseconds limit = kRingAnswerLimit);

}  // namespace keyturn::platform
