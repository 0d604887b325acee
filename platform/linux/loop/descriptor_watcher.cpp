#include "platform/linux/loop/descriptor_watcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/linux/loop/qt_main_queue.h"

namespace keyturn::platform::loop {

DescriptorWatcher::DescriptorWatcher(int descriptor, std::function<void()> onReadable)
    : notifier_(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read)) {
    QObject::connect(
        notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
        [onReadable = std::move(onReadable)] { QtMainQueue::runDescriptorHandler(onReadable); });
}

// The notifier may be the sender of the signal being handled right now, so while an event
// loop can still run it is only silenced here and deleted by the loop.
DescriptorWatcher::~DescriptorWatcher() {
    notifier_->setEnabled(false);
    notifier_->disconnect();
    if (QCoreApplication::instance()) {
        notifier_.release()->deleteLater();
    }
}

}  // namespace keyturn::platform::loop
