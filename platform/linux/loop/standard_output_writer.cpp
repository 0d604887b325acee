#include "platform/linux/loop/standard_output_writer.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/api/notices.h"

namespace keyturn::platform::loop {

namespace {

bool pollsWritable(int descriptor) {
    pollfd entry{descriptor, POLLOUT, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0;
}

}  // namespace

StandardOutputWriter::StandardOutputWriter(int descriptor, std::function<bool()> turnContinues,
                                           std::size_t capacity)
    : turnContinues_(std::move(turnContinues)), capacity_(capacity) {
    openDescriptor(descriptor);
    if (descriptor_ < 0) {
        return;
    }
    writable_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(),
                     [this] { flush(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, writable_.get(),
                         [this] { endOfTurn(); });
    }
}

StandardOutputWriter::~StandardOutputWriter() {
    writable_.reset();
    if (!buffer_.empty() && descriptor_ >= 0) {
        writeOnce();
    }
    if (ownsDescriptor_) {
        ::close(descriptor_);
    }
}

// A pipe or terminal is opened anew through /proc, so O_NONBLOCK is set on a description of
// our own: the one we inherited is shared with the shell, which must not find it changed. A
// regular file keeps its own description (a new one would start writing at its beginning).
void StandardOutputWriter::openDescriptor(int descriptor) {
    descriptor_ = descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        // Closed: there is nothing to write to.
        descriptor_ = -1;
        return;
    }
    if (S_ISREG(status.st_mode)) {
        mode_ = Mode::whole;
        return;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        descriptor_ = own;
        ownsDescriptor_ = true;
        mode_ = Mode::nonBlocking;
        return;
    }
    mode_ = Mode::polled;
}

void StandardOutputWriter::writeLine(std::string_view line) {
    if (descriptor_ < 0) {
        return;
    }
    // Once a line is dropped, so is every line after it until the buffer is written out: the
    // note of the count then stands exactly where the gap is.
    if (droppedLines_ > 0 || buffer_.size() + line.size() > capacity_) {
        ++droppedLines_;
        return;
    }
    buffer_.append(line);
}

void StandardOutputWriter::endOfTurn() {
    if (!turnContinues_()) {
        flush();
    }
}

void StandardOutputWriter::flush() {
    if (descriptor_ < 0) {
        return;
    }
    if (buffer_.empty()) {
        writable_->setEnabled(false);
        return;
    }
    const long written = writeOnce();
    if (written > 0) {
        buffer_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // The reader is gone for good (a closed pipe, say): nothing will be written again.
        buffer_.clear();
    }
    writable_->setEnabled(!buffer_.empty());
    if (buffer_.empty() && droppedLines_ > 0) {
        const std::size_t dropped = droppedLines_;
        droppedLines_ = 0;
        postNotice({"log.standardOutputLinesDropped", {std::to_string(dropped)}});
    }
}

// -1 with errno when nothing was written, 0 when the descriptor takes nothing now.
long StandardOutputWriter::writeOnce() {
    std::size_t size = buffer_.size();
    if (mode_ == Mode::polled) {
        if (!pollsWritable(descriptor_)) {
            return 0;
        }
        size = std::min<std::size_t>(size, PIPE_BUF);
    }
    return ::write(descriptor_, buffer_.data(), size);
}

}  // namespace keyturn::platform::loop
