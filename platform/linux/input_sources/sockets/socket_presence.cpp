#include "platform/linux/input_sources/sockets/socket_presence.h"

#include <QFileSystemWatcher>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace keyturn::platform::input_sources {

namespace {

// What tells a socket from one made later at the same path: a new inode, or at least a new
// change time when the file system gives the removed one's inode again at once.
using SocketIdentity = std::tuple<dev_t, ino_t, time_t, long>;

std::optional<SocketIdentity> identityOfUsersSocket(const std::string& path) {
    struct stat status {};
    if (path.empty() || lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != geteuid()) {
        return std::nullopt;
    }
    return SocketIdentity{status.st_dev, status.st_ino, status.st_ctim.tv_sec,
                          status.st_ctim.tv_nsec};
}

// The folder that holds the path or, while it does not exist, the nearest one above it that
// does.
QString nearestFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    while (folder.has_relative_path() && !std::filesystem::is_directory(folder, error)) {
        folder = folder.parent_path();
    }
    return QString::fromStdString(folder.string());
}

// Each change the folder's inotify watch reports is one look at the socket: told only when
// it is another than at the last look.
class SocketWatch : public PresenceWatch {
public:
    SocketWatch(std::string path, std::function<void()> changed)
        : path_(std::move(path)), changed_(std::move(changed)) {
        QObject::connect(&folders_, &QFileSystemWatcher::directoryChanged, &folders_,
                         [this] { look(); });
        watchNearestFolder();
        seen_ = identityOfUsersSocket(path_);
    }

private:
    // The folder is watched again first, so a socket made in a folder that was only just
    // made is seen by this look or by the next change.
    void look() {
        watchNearestFolder();
        const auto now = identityOfUsersSocket(path_);
        if (now != seen_) {
            seen_ = now;
            changed_();
        }
    }

    void watchNearestFolder() {
        const QString folder = nearestFolder(path_);
        const QStringList watched = folders_.directories();
        if (watched == QStringList{folder}) {
            return;
        }
        if (!watched.isEmpty()) {
            folders_.removePaths(watched);
        }
        folders_.addPath(folder);
    }

    std::string path_;
    std::function<void()> changed_;
    std::optional<SocketIdentity> seen_;
    QFileSystemWatcher folders_;
};

}  // namespace

bool socketOfUser(const std::string& path) {
    return identityOfUsersSocket(path).has_value();
}

std::unique_ptr<PresenceWatch> watchSocket(std::string path, std::function<void()> changed) {
    if (path.empty()) {
        return nullptr;
    }
    return std::make_unique<SocketWatch>(std::move(path), std::move(changed));
}

}  // namespace keyturn::platform::input_sources
