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

}  // namespace
}  // namespace keyturn::platform::loop
