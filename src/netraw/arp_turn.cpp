/*
 * Opens the host's ARP lock file and takes turns on it. OpenArpLock keeps the descriptor only for
 * a root-owned regular file and otherwise fills a Hello refusal. ArpTurn takes the lock without
 * waiting, notes when the turn began and when it last sent, and releases it in end.
 */
#include "netraw/arp_turn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvarin::netraw {

namespace {

HelloState LockRefusal(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return HelloState::LockMissing;
        case EACCES:
        case EPERM:
            return HelloState::LockNotPermitted;
        case ELOOP:  // O_NOFOLLOW met a symbolic link
            return HelloState::LockWrong;
    }
    return HelloState::Failed;
}

}  // namespace

int OpenArpLock(Hello& refusal, const char* path) {
    // O_NONBLOCK: a FIFO in its place must not hang the helper.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        refusal = Hello{kProtocolVersion, LockRefusal(error), std::uint16_t(error)};
        errno = error;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        refusal = Hello{kProtocolVersion, HelloState::Failed, std::uint16_t(errno)};
    } else if (!S_ISREG(st.st_mode) || st.st_uid != 0) {
        // Anyone else's file may be another one than the other helpers lock.
        refusal = Hello{kProtocolVersion, HelloState::LockWrong, 0};
    } else {
        return fd;
    }
    ::close(fd);
    // A wrong file leaves error 0, so errno becomes EPERM; after a failed fstat, errno carries
    // that call's error.
    errno = refusal.error != 0 ? refusal.error : EPERM;
    return -1;
}

bool ArpTurn::tryTake(Clock::time_point now) {
    if (held_) return true;
    if (now < pausedUntil_) return false;
    // LOCK_NB makes a held lock fail at once; only an interrupted call is tried again.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    held_ = true;
    start_ = now;
    // With no frame sent, a turn may end kTurnIdle after it began.
    lastSent_ = now;
    return true;
}

Clock::time_point ArpTurn::endsAt(Clock::time_point now, Clock::duration untilFull) const {
    // The later time wins: with lastSent_ at t and untilFull 30 ms, a call at t+5 ms gives t+35
    // ms, not t+20 ms.
    return std::max(lastSent_ + kTurnIdle, now + untilFull);
}

void ArpTurn::end(Clock::time_point now, bool cut) {
    if (!held_) return;
    ::flock(fd_, LOCK_UN);
    held_ = false;
    // Only a cut turn pauses; tryTake refuses until now reaches pausedUntil_.
    if (cut) pausedUntil_ = now + kTurnPause;
}

}  // namespace zelvarin::netraw
