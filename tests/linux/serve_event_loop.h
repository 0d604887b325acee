#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>

namespace keyturn::testing {

// Serves Qt's event loop until the condition holds or the limit passed; whether it held.
inline bool serveEventLoopUntil(const std::function<bool()>& condition,
                                std::chrono::steady_clock::duration limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline;) {
        if (condition()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

}  // namespace keyturn::testing
