#include "platform/linux/input_sources/common/service_loss.h"

#include <utility>

namespace keyturn::platform::input_sources {

namespace {
thread_local std::function<void()> lossHandlerOfThisThread;
}  // namespace

void serviceLost() {
    if (lossHandlerOfThisThread) {
        lossHandlerOfThisThread();
    }
}

void handleServiceLossOfThisThread(std::function<void()> handler) {
    lossHandlerOfThisThread = std::move(handler);
}

}  // namespace keyturn::platform::input_sources
