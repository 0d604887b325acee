#include "platform/linux/single_instance.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace keyturn::platform {

namespace {

// A server name such as "/tmp/.X11-unix/X0" must stay one file name.
std::string fileNamePart(std::string text) {
    for (char& c : text) {
        if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::string doorbellPath(const std::string& lockPath) {
    return lockPath + ".door";
}

// The socket address of path; none when the path does not fit.
std::optional<sockaddr_un> socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int unixSocket(int flags = 0) {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
}

// What an instance writes back when it takes a ring.
constexpr char kAnswer = '!';
// How long a ringer waits before it tries a full queue again.
constexpr std::chrono::milliseconds kRetryPause{20};

using Clock = std::chrono::steady_clock;

// Connects the non-blocking socket: none once connected, else what the ring comes to. A full
// queue (EAGAIN) means the instance has not taken earlier rings yet: tried again until the
// deadline instead of waiting in connect().
std::optional<Ring> connectBefore(int socket, const sockaddr_un& address,
                                  Clock::time_point deadline) {
    while (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EAGAIN) {
            return Ring::noDoorbell;
        }
        if (Clock::now() + kRetryPause > deadline) {
            return Ring::noAnswer;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    return std::nullopt;
}

// Whether the descriptor has something to read before the deadline.
bool readableBefore(int descriptor, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

Ring answerBefore(int ringer, Clock::time_point deadline) {
    char answer = 0;
    const bool answered =
        readableBefore(ringer, deadline) && ::recv(ringer, &answer, 1, 0) == 1 && answer == kAnswer;
    return answered ? Ring::answered : Ring::noAnswer;
}

bool isPrivateDirectoryOf(const std::string& path, unsigned userId) {
    struct stat status {};
    return !path.empty() && path.front() == '/' && ::lstat(path.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == userId && (status.st_mode & 022) == 0;
}

}  // namespace

std::string singleInstanceLockPath(const std::string& directory, unsigned userId,
                                   const std::string& server) {
    std::string path = directory;
    if (path.back() != '/') {
        path += '/';
    }
    const std::string shownOn = server.empty() ? "none" : fileNamePart(server);
    return path + "orvane-keyturn-" + std::to_string(userId) + "-" + shownOn + ".lock";
}

std::optional<std::string> userPrivateDirectory(const std::vector<std::string>& candidates,
                                                const std::string& fallback, unsigned userId) {
    for (const std::string& candidate : candidates) {
        if (isPrivateDirectoryOf(candidate, userId)) {
            return candidate;
        }
    }
    ::mkdir(fallback.c_str(), 0700);
    if (isPrivateDirectoryOf(fallback, userId)) {
        return fallback;
    }
    return std::nullopt;
}

std::optional<std::string> singleInstanceLockPath(const std::string& server) {
    const unsigned userId = getuid();
    std::vector<std::string> candidates;
    if (const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR")) {
        candidates.emplace_back(runtimeDirectory);
    }
    candidates.push_back("/run/user/" + std::to_string(userId));
    const auto directory =
        userPrivateDirectory(candidates, "/tmp/orvane-keyturn-" + std::to_string(userId), userId);
    if (!directory) {
        return std::nullopt;
    }
    return singleInstanceLockPath(*directory, userId, server);
}

SingleInstanceLock::SingleInstanceLock(const std::string& path) {
    // O_NOFOLLOW: in /tmp another user could have planted a link under the name.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::acquired;
    } else if (errno == EWOULDBLOCK) {
        state_ = State::heldElsewhere;
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

InstanceDoorbell::InstanceDoorbell(const std::string& lockPath, std::function<void()> rung)
    : path_(doorbellPath(lockPath)), rung_(std::move(rung)) {
    const auto address = socketAddress(path_);
    if (!address) {
        return;
    }
    descriptor_ = unixSocket();
    if (descriptor_ < 0) {
        return;
    }
    // A socket left by an instance that died: the lock is ours, so the name is too.
    ::unlink(path_.c_str());
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(descriptor_, 4) != 0) {
        ::close(descriptor_);
        descriptor_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { answer(); });
}

InstanceDoorbell::~InstanceDoorbell() {
    notifier_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        ::unlink(path_.c_str());
    }
}

// A ringer that gave up has closed its end: the answer fails and the ring goes unheard.
void InstanceDoorbell::answer() {
    const int visitor = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (visitor < 0) {
        return;
    }
    const bool heard = ::send(visitor, &kAnswer, 1, MSG_NOSIGNAL) == 1;
    ::close(visitor);
    if (heard) {
        rung_();
    }
}

Ring ringRunningInstance(const std::string& lockPath, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const auto address = socketAddress(doorbellPath(lockPath));
    const int ringer = address ? unixSocket(SOCK_NONBLOCK) : -1;
    if (ringer < 0) {
        return Ring::noDoorbell;
    }
    const std::optional<Ring> failed = connectBefore(ringer, *address, deadline);
    const Ring ring = failed ? *failed : answerBefore(ringer, deadline);
    ::close(ringer);
    return ring;
}

}  // namespace keyturn::platform
