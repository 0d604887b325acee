#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <functional>

namespace keyturn::testing {

// Serves Qt's event loop until the condition holds or the limit passed; whether it held. The
// loop sleeps until an event comes; a tick wakes it every few milliseconds for conditions that
// other threads or processes make true without an event here.
inline bool serveEventLoopUntil(const std::function<bool()>& condition,
                                std::chrono::steady_clock::duration limit) {
    QTimer tick;
    tick.start(std::chrono::milliseconds(5));
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline;) {
        if (condition()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return false;
}

}  // namespace keyturn::testing
