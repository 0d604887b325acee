#include "platform/linux/single_instance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "linux/scratch_directory.h"

namespace keyturn::platform {
namespace {

TEST(SingleInstanceLockPath, NamesTheUserAndTheServerInTheDirectory) {
    struct Case {
        std::string directory;
        std::string server;
        std::string expected;
    };
    const Case cases[] = {
        {"/run/user/1000", "/tmp/.X11-unix/X0",
         "/run/user/1000/orvane-keyturn-1000-_tmp_.X11-unix_X0.lock"},
        {"/run/user/1000/", "127.0.0.1:6010",
         "/run/user/1000/orvane-keyturn-1000-127.0.0.1:6010.lock"},
        {"/run/user/1000", "", "/run/user/1000/orvane-keyturn-1000-none.lock"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(singleInstanceLockPath(c.directory, 1000, c.server), c.expected) << c.server;
    }
}

// Only a directory of the user's own that no one else may write holds the lock: one planted
// in a shared place by someone else, or reached through a link, could be used to keep the
// program from starting or to let two run.
TEST(UserPrivateDirectory, TakesTheFirstDirectoryOfTheUsersOwnElseMakesTheFallback) {
    testing::ScratchDirectory scratch;
    const unsigned user = getuid();
    const std::string own = scratch.makeDirectory("own");
    chmod(own.c_str(), 0700);
    const std::string shared = scratch.makeDirectory("shared");
    chmod(shared.c_str(), 0777);
    const std::string link = scratch.path("link");
    std::filesystem::create_directory_symlink(own, link);
    const std::string others = scratch.makeDirectory("others");
    chmod(others.c_str(), 0700);
    const bool canChown = chown(others.c_str(), user + 1, static_cast<gid_t>(-1)) == 0;
    const std::string missing = scratch.path("missing");
    const std::string openFallback = scratch.makeDirectory("open-fallback");
    chmod(openFallback.c_str(), 0775);

    struct Case {
        const char* what;
        std::vector<std::string> candidates;
        std::string fallback;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the first usable one", {missing, own}, missing, own},
        {"one others may write is passed over", {shared, own}, missing, own},
        {"a link is passed over", {link}, own, own},
        {"a relative path is passed over", {"own"}, own, own},
        {"a missing fallback is made for the user alone", {shared}, missing, missing},
        {"a fallback others may write is refused", {}, openFallback, std::nullopt},
        {"another user's directory is passed over", {others}, own, canChown ? own : others},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userPrivateDirectory(c.candidates, c.fallback, user), c.expected) << c.what;
    }
    struct stat made {};
    ASSERT_EQ(stat(missing.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

class SingleInstanceLockTest : public ::testing::Test {
protected:
    std::string lockPath(const std::string& server) {
        return singleInstanceLockPath(scratch.path(), getuid(), server);
    }
    testing::ScratchDirectory scratch;
};

TEST_F(SingleInstanceLockTest, ASecondInstanceOnTheSameServerIsRefusedUntilTheFirstEnds) {
    {
        SingleInstanceLock first(lockPath("/tmp/.X11-unix/X0"));
        ASSERT_EQ(first.state(), SingleInstanceLock::State::acquired);
        SingleInstanceLock second(lockPath("/tmp/.X11-unix/X0"));
        EXPECT_EQ(second.state(), SingleInstanceLock::State::heldElsewhere);
        SingleInstanceLock otherServer(lockPath("/tmp/.X11-unix/X1"));
        EXPECT_EQ(otherServer.state(), SingleInstanceLock::State::acquired);
    }
    SingleInstanceLock afterwards(lockPath("/tmp/.X11-unix/X0"));
    EXPECT_EQ(afterwards.state(), SingleInstanceLock::State::acquired);
}

TEST_F(SingleInstanceLockTest, ALockFileThatCannotBeOpenedSaysNothingAboutOtherInstances) {
    const auto planted = scratch.makeDirectory("planted");
    std::filesystem::create_symlink(planted, lockPath(""));
    SingleInstanceLock lock(lockPath(""));
    EXPECT_EQ(lock.state(), SingleInstanceLock::State::unavailable);
}

// Rings from another thread while this one serves the event loop the answer comes from.
Ring ringAnsweredOnThisLoop(const std::string& lockPath) {
    auto ring = std::async(std::launch::async, [&lockPath] {
        return ringRunningInstance(lockPath, std::chrono::milliseconds(10000));
    });
    while (ring.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return ring.get();
}

// The ring is answered from the running instance's event loop, which the ringer waits for.
TEST_F(SingleInstanceLockTest, ALaterStartRingsTheRunningInstanceWhichAnswersFromItsEventLoop) {
    int argc = 1;
    char name[] = "doorbell_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    EXPECT_EQ(ringRunningInstance(lockPath(":0")), Ring::noDoorbell) << "nobody listens yet";
    // What an instance that died left behind.
    std::ofstream(lockPath(":0") + ".door") << "stale";
    int rings = 0;
    {
        const InstanceDoorbell doorbell(lockPath(":0"), [&rings] { ++rings; });

        EXPECT_EQ(ringAnsweredOnThisLoop(lockPath(":0")), Ring::answered);
        EXPECT_EQ(rings, 1);
        EXPECT_EQ(ringRunningInstance(lockPath(":1")), Ring::noDoorbell)
            << "another display's instance";
    }
    EXPECT_EQ(ringRunningInstance(lockPath(":0")), Ring::noDoorbell) << "gone with the instance";
}

// An instance that does not serve its event loop answers no ring, and a ringer waits only as
// long as it was told, also once the door's queue is full. Back on its loop, the instance
// answers the next ring, and hears none of those given up on before.
TEST_F(SingleInstanceLockTest, ARingThatIsNotAnsweredEndsAtItsLimitAndIsNotHeardLater) {
    int argc = 1;
    char name[] = "doorbell_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    int rings = 0;
    const InstanceDoorbell doorbell(lockPath(":0"), [&rings] { ++rings; });

    for (int ring = 0; ring < 8; ++ring) {
        EXPECT_EQ(ringRunningInstance(lockPath(":0"), std::chrono::milliseconds(50)),
                  Ring::noAnswer)
            << ring;
    }

    EXPECT_EQ(ringAnsweredOnThisLoop(lockPath(":0")), Ring::answered);
    EXPECT_EQ(rings, 1);
}

}  // namespace
}  // namespace keyturn::platform
