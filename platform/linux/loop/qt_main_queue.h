#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/api/main_queue.h"

class QObject;

namespace keyturn::platform::loop {

// Blocks run by the Qt event loop of the thread that made the queue, in the order they were
// enqueued, never inside the call that enqueued them. All blocks waiting run in one pass of the
// loop, those enqueued by a block of the pass included, so a block's consequences (its log
// lines, say) belong to the same turn as the block.
class QtMainQueue : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    void async(std::function<void()> block) override;
    // Whether blocks wait for their pass.
    bool hasWaitingBlocks() const { return !blocks_.empty(); }

private:
    void runWaitingBlocks();

    std::deque<std::function<void()>> blocks_;
    std::unique_ptr<QObject> context_;
};

}  // namespace keyturn::platform::loop
