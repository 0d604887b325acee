#include "platform/linux/single_instance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace keyturn::platform {
namespace {

struct LockPathCase {
    std::optional<std::string> runtimeDirectory;
    std::optional<std::string> display;
    std::string expected;
};

TEST(SingleInstanceLockPath, NamesTheUserAndTheDisplayInTheRuntimeDirectory) {
    const LockPathCase cases[] = {
        {"/run/user/1000", ":0", "/run/user/1000/orvane-keyturn-1000-:0.lock"},
        {"/run/user/1000/", ":1.0", "/run/user/1000/orvane-keyturn-1000-:1.0.lock"},
        {std::nullopt, ":0", "/tmp/orvane-keyturn-1000-:0.lock"},
        {"", ":0", "/tmp/orvane-keyturn-1000-:0.lock"},
        {"/run/user/1000", std::nullopt, "/run/user/1000/orvane-keyturn-1000-none.lock"},
        {"/run/user/1000", "", "/run/user/1000/orvane-keyturn-1000-none.lock"},
        {"/run/user/1000", "/tmp/launch-x/org.x:0",
         "/run/user/1000/orvane-keyturn-1000-_tmp_launch-x_org.x:0.lock"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(singleInstanceLockPath(c.runtimeDirectory, 1000, c.display), c.expected)
            << c.runtimeDirectory.value_or("(none)") << " " << c.display.value_or("(none)");
    }
}

class SingleInstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() /
                    ("keyturn-lock-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }
    std::string lockPath(const std::string& display) {
        return singleInstanceLockPath(directory.string(), getuid(), display);
    }
    std::filesystem::path directory;
};

TEST_F(SingleInstanceLockTest, ASecondInstanceOnTheSameDisplayIsRefusedUntilTheFirstEnds) {
    {
        SingleInstanceLock first(lockPath(":0"));
        ASSERT_EQ(first.state(), SingleInstanceLock::State::acquired);
        SingleInstanceLock second(lockPath(":0"));
        EXPECT_EQ(second.state(), SingleInstanceLock::State::heldElsewhere);
        SingleInstanceLock otherDisplay(lockPath(":1"));
        EXPECT_EQ(otherDisplay.state(), SingleInstanceLock::State::acquired);
    }
    SingleInstanceLock afterwards(lockPath(":0"));
    EXPECT_EQ(afterwards.state(), SingleInstanceLock::State::acquired);
}

TEST_F(SingleInstanceLockTest, ALockFileThatCannotBeOpenedSaysNothingAboutOtherInstances) {
    const auto planted = directory / "planted";
    std::filesystem::create_directory(planted);
    std::filesystem::create_symlink(planted, lockPath(":0"));
    SingleInstanceLock lock(lockPath(":0"));
    EXPECT_EQ(lock.state(), SingleInstanceLock::State::unavailable);
}

TEST_F(SingleInstanceLockTest, ALaterStartRingsTheRunningInstanceWhichHearsItOnItsEventLoop) {
    int argc = 1;
    char name[] = "doorbell_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    EXPECT_FALSE(ringRunningInstance(lockPath(":0"))) << "nobody listens yet";
    // What an instance that died left behind.
    std::ofstream(lockPath(":0") + ".door") << "stale";
    int rings = 0;
    {
        const InstanceDoorbell doorbell(lockPath(":0"), [&rings] { ++rings; });

        EXPECT_TRUE(ringRunningInstance(lockPath(":0")));
        EXPECT_EQ(rings, 0) << "heard on the event loop, not inside the ring";
        for (int wait = 0; wait < 100 && rings == 0; ++wait) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        EXPECT_EQ(rings, 1);
        EXPECT_FALSE(ringRunningInstance(lockPath(":1"))) << "another display's instance";
    }
    EXPECT_FALSE(ringRunningInstance(lockPath(":0"))) << "gone with the instance";
}

}  // namespace
}  // namespace keyturn::platform
