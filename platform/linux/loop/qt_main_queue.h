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

    // Runs the handler of a descriptor the loop found readable. Blocks it enqueues run right
    // after it returns, in the same turn (still never inside the call that enqueued them),
    // instead of waking the loop for another pass: a switch requested by a key event follows
    // that event at once.
    static void runDescriptorHandler(const std::function<void()>& handler);

private:
    void runWaitingBlocks();

    std::deque<std::function<void()>> blocks_;
    std::unique_ptr<QObject> context_;
    // The loop level of the pass running now; a block opened a nested loop when it differs.
    int passLoopLevel_ = -1;
};

}  // namespace keyturn::platform::loop
