#pragma once

// One ARP budget for the whole host. Any local user may start helpers, as many as they like;
// so that their rates and bursts never add up, helpers send ARP frames only in turns, each
// holding an exclusive lock on one file of the host while it sends. A turn ends when its
// helper has been idle a while, or at the latest after kMaxTurn, and then only once the
// helper's own bucket is full again: a turn never sends more than the bucket's rate allows
// for its length, so all turns together stay within one helper's budget.

#include "netraw/netraw_session.h"

#include <chrono>

namespace zelvarin::netraw {

// Made at boot by the package's tmpfiles.d entry (and by scripts/build.sh run as root): the
// folder root:zelvarin 0750, the file root:zelvarin 0640. Only the group, whose members may
// start the helper, can open the lock and so hold up the others' turns; nobody but root can
// make, replace or remove it, so every helper locks the same file. The helper only reads it:
// it works on a read-only /run too (a sensor's ProtectSystem=strict).
inline constexpr const char* kArpLockPath = "/run/zelvarin/arp.lock";

// The longest turn; a helper whose turn was cut lets others in for kTurnPause.
constexpr std::chrono::seconds kMaxTurn{5};
constexpr std::chrono::milliseconds kTurnPause{50};
// A helper that cannot get a turn within this long refuses the request (Verdict::Busy).
constexpr std::chrono::seconds kTurnWait{10};
// A turn ends this long after its last frame (the scan asks every 2 ms at its slowest).
constexpr std::chrono::milliseconds kTurnIdle{20};
// How often a waiting helper tries the lock.
constexpr std::chrono::milliseconds kTurnRetry{2};

// Opens the lock file for reading, which is enough for flock. It never makes one, never
// follows a symbolic link and takes nothing but a regular file owned by root. The
// descriptor, or -1 with `refusal` set to the hello that says what is wrong.
int OpenArpLock(Hello& refusal, const char* path = kArpLockPath);

class ArpTurn {
  public:
    explicit ArpTurn(int lockFd) : fd_(lockFd) {}
    bool held() const { return held_; }
    // One try at the lock; false while another helper holds it or this one pauses.
    bool tryTake(Clock::time_point now);
    void sent(Clock::time_point now) { lastSent_ = now; }
    // Whether the turn has lasted its longest.
    bool overlong(Clock::time_point now) const { return held_ && now - start_ >= kMaxTurn; }
    // When the turn may end, given how long the helper's bucket takes to fill again.
    Clock::time_point endsAt(Clock::time_point now, Clock::duration untilFull) const;
    // Gives up the lock; after a cut turn, keeps away from it for kTurnPause.
    void end(Clock::time_point now, bool cut);

  private:
    int fd_;
    bool held_ = false;
    Clock::time_point start_{};
    Clock::time_point lastSent_{};
    Clock::time_point pausedUntil_{};
};

}  // namespace zelvarin::netraw
