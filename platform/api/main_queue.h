#pragma once

#include <functional>

namespace keyturn::platform {

// The main dispatch queue: blocks run later on the main thread, in the order they were
// enqueued, and never inside the call that enqueued them.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void async(std::function<void()> block) = 0;
};

}  // namespace keyturn::platform
