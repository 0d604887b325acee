#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace keyturn::platform::loop {

// Calls a function on the Qt event loop each time a file descriptor becomes readable. The
// process sleeps in between: nothing polls. A watcher may be destroyed from inside its own
// function; it stops at once.
class DescriptorWatcher {
public:
    DescriptorWatcher(int descriptor, std::function<void()> onReadable);
    ~DescriptorWatcher();
    DescriptorWatcher(const DescriptorWatcher&) = delete;
    DescriptorWatcher& operator=(const DescriptorWatcher&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace keyturn::platform::loop
