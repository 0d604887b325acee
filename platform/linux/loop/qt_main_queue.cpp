#include "platform/linux/loop/qt_main_queue.h"

#include <QMetaObject>
#include <QObject>

namespace keyturn::platform::loop {

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {}

QtMainQueue::~QtMainQueue() = default;

// A queued invocation is a posted event; posted events to one object are delivered in the
// order they were posted.
void QtMainQueue::async(std::function<void()> block) {
    QMetaObject::invokeMethod(context_.get(), std::move(block), Qt::QueuedConnection);
}

}  // namespace keyturn::platform::loop
