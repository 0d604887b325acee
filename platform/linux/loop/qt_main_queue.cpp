#include "platform/linux/loop/qt_main_queue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace keyturn::platform::loop {

namespace {

// The queue of the main thread, and how many descriptor handlers run on it right now.
QtMainQueue* mainThreadQueue = nullptr;
int runningHandlers = 0;

}  // namespace

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {
    mainThreadQueue = this;
}

QtMainQueue::~QtMainQueue() {
    if (mainThreadQueue == this) {
        mainThreadQueue = nullptr;
    }
}

void QtMainQueue::runDescriptorHandler(const std::function<void()>& handler) {
    ++runningHandlers;
    handler();
    --runningHandlers;
    if (runningHandlers == 0 && mainThreadQueue != nullptr) {
        mainThreadQueue->runWaitingBlocks();
    }
}

// One posted event per pass: the first block to wait asks for it, the rest join. While a
// descriptor handler runs, its end runs the blocks, and while a pass runs in this loop it runs
// them as well: nothing needs posting.
void QtMainQueue::async(std::function<void()> block) {
    blocks_.push_back(std::move(block));
    if (blocks_.size() == 1 && runningHandlers == 0 &&
        passLoopLevel_ != QThread::currentThread()->loopLevel()) {
        QMetaObject::invokeMethod(
            context_.get(), [this] { runWaitingBlocks(); }, Qt::QueuedConnection);
    }
}

// A block leaves the queue before it runs, so one that enqueues again (or opens a nested event
// loop) finds the queue as it should be.
void QtMainQueue::runWaitingBlocks() {
    const int outerPass = std::exchange(passLoopLevel_, QThread::currentThread()->loopLevel());
    while (!blocks_.empty()) {
        std::function<void()> block = std::move(blocks_.front());
        blocks_.pop_front();
        block();
    }
    passLoopLevel_ = outerPass;
}

}  // namespace keyturn::platform::loop
