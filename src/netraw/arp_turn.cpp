#include "netraw/arp_turn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvarin::netraw {

int OpenArpLock(const char* path) {
    // O_NONBLOCK: a FIFO planted in its place must not hang the helper.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Open first and create only when missing: where fs.protected_regular is set, O_CREAT
    // on another user's file in a sticky folder is refused.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path, kFlags);
        bool made = false;
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path, kFlags | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST) continue;  // another helper made it meanwhile
            made = fd >= 0;
        }
        if (fd < 0) return -1;
        struct stat st {};
        int error = 0;
        if (::fstat(fd, &st) != 0)
            error = errno;
        else if (!S_ISREG(st.st_mode))
            error = EINVAL;
        else if (made && ::fchmod(fd, 0644) != 0)  // whatever the starter's umask
            error = errno;
        if (error != 0) {
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool ArpTurn::tryTake(Clock::time_point now) {
    if (held_) return true;
    if (now < pausedUntil_) return false;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    held_ = true;
    start_ = now;
    lastSent_ = now;
    return true;
}

Clock::time_point ArpTurn::endsAt(Clock::time_point now, Clock::duration untilFull) const {
    return std::max(lastSent_ + kTurnIdle, now + untilFull);
}

void ArpTurn::end(Clock::time_point now, bool cut) {
    if (!held_) return;
    ::flock(fd_, LOCK_UN);
    held_ = false;
    if (cut) pausedUntil_ = now + kTurnPause;
}

}  // namespace zelvarin::netraw
