#include "platform/linux/input_sources/ibus/ibus_presence_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/linux/loop/descriptor_watcher.h"

namespace keyturn::platform::input_sources::ibus {

namespace {

// A daemon writes and removes its file in a few steps; they are told as one change.
constexpr int kSettleMilliseconds = 100;

// A descriptor that becomes readable when the process ends; -1 when it cannot be had.
int processEndDescriptor(int pid) {
    return pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
}

class DaemonWatch : public PresenceWatch {
public:
    DaemonWatch(AddressEnvironment environment, std::function<void()> changed)
        : environment_(std::move(environment)), changed_(std::move(changed)) {
        settle_.setSingleShot(true);
        settle_.setInterval(kSettleMilliseconds);
        QObject::connect(&settle_, &QTimer::timeout, [this] {
            arm();
            changed_();
        });
        const auto restartSettle = [this] { settle_.start(); };
        QObject::connect(&files_, &QFileSystemWatcher::fileChanged, restartSettle);
        QObject::connect(&files_, &QFileSystemWatcher::directoryChanged, restartSettle);
        arm();
    }

    ~DaemonWatch() override {
        processEnd_.reset();
        if (processDescriptor_ >= 0) {
            close(processDescriptor_);
        }
    }

private:
    // Watches the file and the nearest existing folder above it, and the daemon it names.
    void arm() {
        if (!files_.files().isEmpty() || !files_.directories().isEmpty()) {
            files_.removePaths(files_.files() + files_.directories());
        }
        const QString path = QString::fromStdString(addressFilePath(environment_));
        QFileInfo folder(QFileInfo(path).path());
        while (!folder.exists() && folder.absoluteFilePath() != "/") {
            folder = QFileInfo(folder.path());
        }
        files_.addPath(folder.absoluteFilePath());
        if (QFileInfo::exists(path)) {
            files_.addPath(path);
        }
        watchProcess();
    }

    void watchProcess() {
        processEnd_.reset();
        if (processDescriptor_ >= 0) {
            close(processDescriptor_);
        }
        const auto daemon = daemonAddress(environment_);
        processDescriptor_ = processEndDescriptor(daemon ? daemon->pid : 0);
        if (processDescriptor_ >= 0) {
            processEnd_ = std::make_unique<loop::DescriptorWatcher>(processDescriptor_, [this] {
                // Readable for good once the process has ended: told once.
                processEnd_.reset();
                settle_.start();
            });
        }
    }

    AddressEnvironment environment_;
    std::function<void()> changed_;
    QFileSystemWatcher files_;
    QTimer settle_;
    int processDescriptor_ = -1;
    std::unique_ptr<loop::DescriptorWatcher> processEnd_;
};

}  // namespace

std::unique_ptr<PresenceWatch> watchDaemon(AddressEnvironment environment,
                                           std::function<void()> changed) {
    return std::make_unique<DaemonWatch>(std::move(environment), std::move(changed));
}

}  // namespace keyturn::platform::input_sources::ibus
