#include "platform/linux/loop/quit_on_signals.h"

#include <csignal>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/api/notices.h"
#include "platform/linux/loop/descriptor_watcher.h"

namespace keyturn::platform::loop {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the signal handler to the loop; one per process, as signal actions are.
int signalPipe[2] = {-1, -1};

void writeSignalNumber(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    // Async-signal-safe; when the pipe is full a quit is already on its way.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void setAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    watcher_ = std::make_unique<DescriptorWatcher>(signalPipe[0], [this] { readSignals(); });
    setAction(writeSignalNumber);
}

QuitOnSignals::~QuitOnSignals() {
    if (!watcher_) {
        return;
    }
    setAction(SIG_DFL);
    watcher_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitOnSignals::readSignals() {
    unsigned char number = 0;
    bool received = false;
    while (::read(signalPipe[0], &number, 1) == 1) {
        postNotice({"log.quitOnSignal", {sigabbrev_np(number) ? sigabbrev_np(number) : "?"}});
        received = true;
    }
    if (received) {
        quit_();
    }
}

}  // namespace keyturn::platform::loop
