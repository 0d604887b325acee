#pragma once

#include <memory>

#include "platform/api/main_queue.h"

class QObject;

namespace keyturn::platform::loop {

// Blocks run by the Qt event loop of the thread that made the queue, in the order they were
// enqueued, each in a later turn of the loop than the call that enqueued it.
class QtMainQueue : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    void async(std::function<void()> block) override;

private:
    std::unique_ptr<QObject> context_;
};

}  // namespace keyturn::platform::loop
