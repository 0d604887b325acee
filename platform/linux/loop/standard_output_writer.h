#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace keyturn::platform::loop {

// Writes a descriptor (standard output) from the Qt event loop without ever making the thread
// wait for a reader: a terminal paused with Ctrl-S or a pipe nobody empties stops the output,
// never the program. Text is gathered in a bounded buffer and written when the loop's turn ends
// (before it sleeps, once no main-queue block waits), all of a turn in one write, as far as the
// descriptor takes it; the rest goes when the descriptor becomes writable again. A line that
// does not fit the buffer, and every line after it until the buffer is written out, is counted,
// and the count is then posted as a notice ("log.standardOutputLinesDropped"), which comes back
// as a line where the gap is.
class StandardOutputWriter {
public:
    static constexpr std::size_t kDefaultCapacity = 256 * 1024;

    // turnContinues tells whether more work of this turn is waiting (main-queue blocks).
    StandardOutputWriter(int descriptor, std::function<bool()> turnContinues,
                         std::size_t capacity = kDefaultCapacity);
    // One last write of what the descriptor takes at once; the rest is lost.
    ~StandardOutputWriter();
    StandardOutputWriter(const StandardOutputWriter&) = delete;
    StandardOutputWriter& operator=(const StandardOutputWriter&) = delete;

    // Keeps a whole line for the next write, or counts it when it does not fit.
    void writeLine(std::string_view line);
    // Writes what the descriptor takes now; waits for it to become writable for the rest.
    void flush();

private:
    enum class Mode {
        // A regular file: a write never waits for a reader; everything goes at once.
        whole,
        // A description of our own opened with O_NONBLOCK: a write takes what fits.
        nonBlocking,
        // Neither (a socket): one write of at most PIPE_BUF bytes, only while poll says it fits.
        polled,
    };

    void openDescriptor(int descriptor);
    long writeOnce();
    void endOfTurn();

    int descriptor_ = -1;
    bool ownsDescriptor_ = false;
    Mode mode_ = Mode::whole;
    std::function<bool()> turnContinues_;
    std::size_t capacity_;
    std::string buffer_;
    std::size_t droppedLines_ = 0;
    std::unique_ptr<QSocketNotifier> writable_;
};

}  // namespace keyturn::platform::loop
