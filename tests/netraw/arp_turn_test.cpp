// The host's one ARP budget: the lock file a helper opens only when root made it, never
// through anything planted in its place, and the turns helpers take at it.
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
#include <vector>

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
    // Opens the lock at `name` as the helper does; the descriptor is closed again.
    Hello open(const char* name) {
        Hello said;
        const int fd = OpenArpLock(said, path(name).c_str());
        if (fd >= 0) ::close(fd);
        return said;
    }

    std::string dir_;
};

}  // namespace

TEST_F(LockFolder, OpensOnlyRootsRegularFileAndSaysWhatIsWrong) {
    if (::geteuid() != 0) GTEST_SKIP() << "the files must be root's";
    std::ofstream(path("lock"));
    std::ofstream(path("target")) << "someone's file";
    ASSERT_EQ(::symlink(path("lock").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0640), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0750), 0);
    struct Case {
        const char* name;
        HelloState state;
        int error;
    };
    std::vector<Case> cases = {
        {"lock", HelloState::Ready, 0},
        {"missing", HelloState::LockMissing, ENOENT},
        {"target/lock", HelloState::LockMissing, ENOTDIR},
        {"link", HelloState::LockWrong, ELOOP},
        {"dangling", HelloState::LockWrong, ELOOP},
        {"fifo", HelloState::LockWrong, 0},
        {"folder", HelloState::LockWrong, 0},
    };
    // Only real root may hand a file to another user (a root mapped into a namespace may not).
    std::ofstream(path("others"));
    if (::chown(path("others").c_str(), 65534, 65534) == 0)
        cases.push_back({"others", HelloState::LockWrong, 0});
    for (const Case& c : cases)
        EXPECT_EQ(open(c.name), (Hello{kProtocolVersion, c.state, std::uint16_t(c.error)}))
            << c.name;
    // Nothing made, neither where the lock was missing nor through a link.
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
    std::ifstream target(path("target"));
    std::string text;
    std::getline(target, text);
    EXPECT_EQ(text, "someone's file");
}

TEST_F(LockFolder, OneTurnAtATimeEndingOnlyOnceTheBucketIsFull) {
    std::ofstream(path("lock"));
    const int fdA = ::open(path("lock").c_str(), O_RDONLY | O_CLOEXEC);
    const int fdB = ::open(path("lock").c_str(), O_RDONLY | O_CLOEXEC);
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
