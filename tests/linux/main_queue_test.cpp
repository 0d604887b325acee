#include <QCoreApplication>
#include <QEventLoop>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/loop/descriptor_watcher.h"
#include "platform/linux/loop/qt_main_queue.h"

namespace keyturn::platform::loop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EventLoopTest : public ::testing::Test {
protected:
    static void runPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    int argc_ = 1;
    char name_[16] = "loop_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
};

// A block enqueued by a block joins the same pass, after those already waiting.
TEST_F(EventLoopTest, MainQueueRunsBlocksLaterInTheirOrderAllInOnePass) {
    QtMainQueue queue;
    std::vector<int> ran;
    queue.async([&] {
        ran.push_back(1);
        queue.async([&] { ran.push_back(3); });
    });
    queue.async([&] { ran.push_back(2); });
    EXPECT_THAT(ran, IsEmpty());
    EXPECT_TRUE(queue.hasWaitingBlocks());

    runPending();
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_FALSE(queue.hasWaitingBlocks());
}

// Counts the events the queue posts to wake the loop.
class PostedCalls : public QObject {
public:
    PostedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::MetaCall ? 1 : 0;
        return false;
    }
    int count = 0;
};

// A block queued while a pass runs joins it without waking the loop again, also when it is the
// only one waiting (lines written after a switch, then handed to a window in two steps).
TEST_F(EventLoopTest, BlocksQueuedDuringAPassPostNothing) {
    QtMainQueue queue;
    PostedCalls posted;
    std::vector<int> ran;
    queue.async([&] {
        ran.push_back(1);
        queue.async([&] {
            ran.push_back(2);
            queue.async([&] { ran.push_back(3); });
        });
    });
    runPending();
    runPending();
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_EQ(posted.count, 1);
}

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(ends_), 0); }
    ~Pipe() {
        close(ends_[0]);
        close(ends_[1]);
    }
    int readEnd() const { return ends_[0]; }
    void write() { EXPECT_EQ(::write(ends_[1], "x", 1), 1); }
    void read() {
        char byte = 0;
        EXPECT_EQ(::read(ends_[0], &byte, 1), 1);
    }

private:
    int ends_[2] = {-1, -1};
};

// A keyboard that is unplugged is dropped from inside its own read.
TEST_F(EventLoopTest, WatcherCallsOnReadableAndMayBeDestroyedFromThere) {
    Pipe pipe;
    int calls = 0;
    std::unique_ptr<DescriptorWatcher> watcher;
    watcher = std::make_unique<DescriptorWatcher>(pipe.readEnd(), [&] {
        ++calls;
        pipe.read();
        watcher.reset();
    });
    runPending();
    EXPECT_EQ(calls, 0);

    pipe.write();
    runPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watcher, nullptr);

    pipe.write();
    runPending();
    EXPECT_EQ(calls, 1);
}

// A key event's switch request runs as soon as the event's handler returns: no second pass
// of the loop, and still never inside the handler.
TEST_F(EventLoopTest, BlocksQueuedByADescriptorHandlerRunWhenItReturns) {
    QtMainQueue queue;
    Pipe pipe;
    std::vector<int> ran;
    DescriptorWatcher watcher(pipe.readEnd(), [&] {
        pipe.read();
        queue.async([&] {
            ran.push_back(2);
            queue.async([&] { ran.push_back(3); });
        });
        ran.push_back(1);
    });
    pipe.write();
    runPending();
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_FALSE(queue.hasWaitingBlocks());
}

}  // namespace
}  // namespace keyturn::platform::loop
