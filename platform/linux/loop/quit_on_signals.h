#pragma once

#include <functional>
#include <memory>

namespace keyturn::platform::loop {

class DescriptorWatcher;

// Ends the application through its event loop, as Quit does, when SIGTERM, SIGINT or SIGHUP
// comes. The signal handler only writes the signal's number to a pipe; the loop reads it, tells
// it (a notice, "log.quitOnSignal") and calls quit, so the program ends between two events with
// its settings and output in order, never in the middle of one.
class QuitOnSignals {
public:
    explicit QuitOnSignals(std::function<void()> quit);
    // Gives the signals their default actions back.
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void readSignals();

    std::function<void()> quit_;
    std::unique_ptr<DescriptorWatcher> watcher_;
};

}  // namespace keyturn::platform::loop
