// The host's one ARP budget: the lock file a helper opens whoever made it, and never through
// anything planted in its place, and the turns helpers take at it.
#include "netraw/arp_turn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace zelvarin::netraw;
using namespace std::chrono_literals;

namespace {

class LockFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/zelvarin-arp-lock-XXXXXX";
        ASSERT_TRUE(::mkdtemp(dir));
        dir_ = dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    std::string dir_;
};

}  // namespace

TEST_F(LockFolder, OpensOrMakesARegularFileAndNothingPlantedInItsPlace) {
    // Made readable by all whatever the umask: others open it to lock it too.
    const mode_t before = ::umask(077);
    const int made = OpenArpLock(path("lock").c_str());
    ::umask(before);
    ASSERT_GE(made, 0) << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(::fstat(made, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const int again = OpenArpLock(path("lock").c_str());
    EXPECT_GE(again, 0) << "an existing lock file is opened";
    ::close(again);
    ::close(made);

    std::ofstream(path("target")) << "someone's file";
    ASSERT_EQ(::symlink(path("target").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    for (const char* planted : {"link", "dangling", "fifo", "folder"}) {
        errno = 0;
        EXPECT_EQ(OpenArpLock(path(planted).c_str()), -1) << planted;
        EXPECT_NE(errno, 0) << planted;
    }
    EXPECT_FALSE(std::filesystem::exists(path("nowhere"))) << "nothing made through a link";
    std::ifstream target(path("target"));
    std::string text;
    std::getline(target, text);
    EXPECT_EQ(text, "someone's file");
}

TEST_F(LockFolder, OneTurnAtATimeEndingOnlyOnceTheBucketIsFull) {
    const int fdA = OpenArpLock(path("lock").c_str());
    const int fdB = OpenArpLock(path("lock").c_str());
    ASSERT_GE(fdA, 0);
    ASSERT_GE(fdB, 0);
    ArpTurn a(fdA);
    ArpTurn b(fdB);
    const Clock::time_point t0 = Clock::now();

    ASSERT_TRUE(a.tryTake(t0));
    EXPECT_FALSE(b.tryTake(t0)) << "one turn on the host at a time";
    a.sent(t0 + 1ms);
    // Idle for kTurnIdle after the last frame, and the bucket full again, whichever is later.
    EXPECT_EQ(a.endsAt(t0 + 2ms, 0ms), t0 + 1ms + kTurnIdle);
    EXPECT_EQ(a.endsAt(t0 + 2ms, 128ms), t0 + 130ms);
    EXPECT_FALSE(a.overlong(t0 + kMaxTurn - 1ms));
    EXPECT_TRUE(a.overlong(t0 + kMaxTurn));

    // A turn cut at its longest lets the waiting helper in.
    a.end(t0 + kMaxTurn, true);
    EXPECT_FALSE(a.tryTake(t0 + kMaxTurn + 1ms)) << "pausing";
    EXPECT_TRUE(b.tryTake(t0 + kMaxTurn + 1ms));
    EXPECT_FALSE(a.tryTake(t0 + kMaxTurn + kTurnPause)) << "b's turn";
    b.end(t0 + kMaxTurn + 2ms, false);
    EXPECT_TRUE(a.tryTake(t0 + kMaxTurn + kTurnPause));
    a.end(t0 + kMaxTurn + kTurnPause, false);
    EXPECT_TRUE(b.tryTake(t0 + kMaxTurn + kTurnPause)) << "an idle end keeps nobody away";
    b.end(t0 + kMaxTurn + kTurnPause, false);
    ::close(fdA);
    ::close(fdB);
}
