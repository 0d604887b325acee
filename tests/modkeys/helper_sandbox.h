// What the tests of the modifier-key helper's test build share: a mount namespace of the
// test's own, with a fresh /run/systemd (logind's files: one seat, whose active session is
// ours) and a fresh device directory, where FIFOs stand for keyboards (root only).

#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace keyturn::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = 10s;
constexpr int kLimitMilliseconds = 10000;
inline const std::string kInput = KEYTURN_MODKEYS_TEST_INPUT_DIRECTORY;
inline const std::string kSeats = "/run/systemd/seats";

inline input_event key(unsigned code, int value) {
    return {{}, EV_KEY, static_cast<__u16>(code), value};
}
inline input_event scan(int value) {
    return {{}, EV_MSC, MSC_SCAN, value};
}
inline input_event capsLight(bool on) {
    return {{}, EV_LED, LED_CAPSL, on};
}
inline const input_event kReport{{}, EV_SYN, SYN_REPORT, 0};
inline const input_event kDropped{{}, EV_SYN, SYN_DROPPED, 0};

inline void writeFile(const std::string& path, const void* bytes, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), size);
}

inline void writeEvents(const std::string& path, const std::vector<input_event>& events) {
    writeFile(path, events.data(), events.size() * sizeof(input_event));
}

// Says whose session is in front of seat0, as logind does: a new file moved into place.
inline void setSeatOwner(uid_t user) {
    const std::string text = "ACTIVE=c1\nACTIVE_UID=" + std::to_string(user) + "\n";
    writeFile("/run/systemd/seat0.new", text.data(), text.size());
    fs::rename("/run/systemd/seat0.new", kSeats + "/seat0");
}

// A keyboard of the device directory: the FIFO the test writes its events into, and the file
// beside it that says what it holds.
class FakeKeyboard {
public:
    FakeKeyboard(int number, const std::vector<input_event>& held)
        : path_(kInput + "/event" + std::to_string(number)) {
        setHeld(held);
        // Made under another name and opened first, so the helper never sees it without a
        // writer (which reads as unplugged).
        const std::string making = kInput + "/making";
        ::mkfifo(making.c_str(), 0644);
        descriptor_ = ::open(making.c_str(), O_RDWR | O_CLOEXEC);
        fs::rename(making, path_);
    }
    ~FakeKeyboard() { unplug(); }
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    void setHeld(const std::vector<input_event>& held) { writeEvents(path_ + ".held", held); }
    void type(const std::vector<input_event>& events) {
        const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
        EXPECT_EQ(::write(descriptor_, events.data(), static_cast<std::size_t>(size)), size);
    }
    void unplug() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            fs::remove(path_);
            descriptor_ = -1;
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int descriptor_ = -1;
};

class HelperSandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "a mount namespace of the test's own needs root";
        }
        fs::create_directories(kInput);
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        for (const std::string& directory : {std::string("/run/systemd"), kInput}) {
            ASSERT_EQ(::mount("tmpfs", directory.c_str(), "tmpfs", 0, "mode=1777"), 0);
        }
        fs::create_directories(kSeats);
        setSeatOwner(::getuid());
    }
};

}  // namespace keyturn::testing
