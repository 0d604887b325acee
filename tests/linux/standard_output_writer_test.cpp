// Standard output written from the event loop: once per turn, never waiting for a reader,
// lines that do not fit counted and told once writing resumes.

#include "platform/linux/loop/standard_output_writer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <array>
#include <fcntl.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "linux/scratch_directory.h"
#include "platform/api/notices.h"
#include "platform/linux/loop/qt_main_queue.h"

namespace keyturn::platform::loop {
namespace {

using ::testing::ElementsAre;

class RecordingSink : public NoticeSink {
public:
    void notice(const Notice& notice) override { notices.push_back(notice); }
    std::vector<Notice> notices;
};

class StandardOutputWriterTest : public ::testing::Test {
protected:
    StandardOutputWriterTest() { installNoticeSink(&sink); }
    ~StandardOutputWriterTest() override { installNoticeSink(nullptr); }

    // Runs the loop until its turn ends: it is about to sleep with no block waiting.
    void runOneTurn() {
        QEventLoop loop;
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                             if (!mainQueue.hasWaitingBlocks()) {
                                 loop.quit();
                             }
                         });
        loop.exec();
    }

    // Everything waiting on a descriptor, one read (one message on a packet socket) at a time.
    static std::vector<std::string> readAll(int descriptor) {
        std::vector<std::string> reads;
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t count = ::recv(descriptor, buffer.data(), buffer.size(), MSG_DONTWAIT);
            const ssize_t read = count >= 0 || errno != ENOTSOCK
                                     ? count
                                     : ::read(descriptor, buffer.data(), buffer.size());
            if (read <= 0) {
                return reads;
            }
            reads.emplace_back(buffer.data(), static_cast<std::size_t>(read));
        }
    }

    int argc_ = 1;
    char name_[16] = "writer_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    QtMainQueue mainQueue;
    RecordingSink sink;
};

// On a packet socket every write is one message, so the writes can be counted: the lines of a
// turn, those of the main-queue blocks it ran included, leave in one write.
TEST_F(StandardOutputWriterTest, WritesTheLinesOfOneTurnAndItsBlocksInOneWrite) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    {
        StandardOutputWriter writer(ends[0], [this] { return mainQueue.hasWaitingBlocks(); });
        writer.writeLine("state\n");
        mainQueue.async([&] {
            writer.writeLine("detected\n");
            mainQueue.async([&] { writer.writeLine("switched\n"); });
        });
        runOneTurn();
        writer.writeLine("next turn\n");
        runOneTurn();
        EXPECT_THAT(readAll(ends[1]), ElementsAre("state\ndetected\nswitched\n", "next turn\n"));
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

// A pipe nobody reads, with the inherited description left blocking as the shell has it: the
// loop goes on, the lines past the buffer are counted, and once the reader empties the pipe
// the rest follows in order and the count is told.
TEST_F(StandardOutputWriterTest, NeverWaitsForAReaderAndTellsHowManyLinesWereDropped) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, 'f');
    while (::write(ends[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    {
        StandardOutputWriter writer(
            ends[1], [] { return false; }, 60);
        for (int i = 0; i < 10; ++i) {
            writer.writeLine("line " + std::to_string(i) + "\n");
            runOneTurn();
        }
        EXPECT_TRUE(sink.notices.empty());

        std::string output;
        while (sink.notices.empty()) {
            for (const std::string& read : readAll(ends[0])) {
                output += read;
            }
            runOneTurn();
        }
        for (const std::string& read : readAll(ends[0])) {
            output += read;
        }
        output.erase(0, output.find_first_not_of('f'));
        EXPECT_EQ(output, "line 0\nline 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\n");
        ASSERT_EQ(sink.notices.size(), 1U);
        EXPECT_EQ(sink.notices[0].key, "log.standardOutputLinesDropped");
        EXPECT_THAT(sink.notices[0].arguments, ElementsAre("2"));
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

// A regular file keeps its own description: the writer goes on where the file stands.
TEST_F(StandardOutputWriterTest, AppendsToARegularFileWhereItStands) {
    keyturn::testing::ScratchDirectory scratch;
    const std::string path = scratch.path() + "/out";
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "before\n", 7), 7);
    {
        StandardOutputWriter writer(descriptor, [] { return false; });
        writer.writeLine("after\n");
        runOneTurn();
    }
    ::close(descriptor);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "before\nafter\n");
}

}  // namespace
}  // namespace keyturn::platform::loop
