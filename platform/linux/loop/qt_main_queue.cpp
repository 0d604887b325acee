#include "platform/linux/loop/qt_main_queue.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace keyturn::platform::loop {

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {}

QtMainQueue::~QtMainQueue() = default;

// One posted event per pass: the first block to wait asks for it, the rest join.
void QtMainQueue::async(std::function<void()> block) {
    blocks_.push_back(std::move(block));
    if (blocks_.size() == 1) {
        QMetaObject::invokeMethod(
            context_.get(), [this] { runWaitingBlocks(); }, Qt::QueuedConnection);
    }
}

// A block leaves the queue before it runs, so one that enqueues again (or opens a nested event
// loop) finds the queue as it should be.
void QtMainQueue::runWaitingBlocks() {
    while (!blocks_.empty()) {
        std::function<void()> block = std::move(blocks_.front());
        blocks_.pop_front();
        block();
    }
}

}  // namespace keyturn::platform::loop
