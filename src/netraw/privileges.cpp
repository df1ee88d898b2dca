#include "netraw/privileges.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zelvarin::netraw {

namespace {

// Highest descriptor closed one by one where close_range is missing (kernels before 5.9).
constexpr int kCloseUpTo = 65536;

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int CapGet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return int(::syscall(SYS_capget, &header, data));
}

int CapSet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return int(::syscall(SYS_capset, &header, data));
}

}  // namespace

void ClearEnvironment() {
    // Blank the strings too: nothing read later, not even /proc/<pid>/environ, shows them.
    for (char** e = environ; e && *e; ++e) std::memset(*e, 0, std::strlen(*e));
    ::clearenv();
}

bool KeepOnlyChannel() {
    if (!IsOpen(STDIN_FILENO) || !IsOpen(STDOUT_FILENO)) return false;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return false;
    if (null != STDERR_FILENO) {
        if (::dup2(null, STDERR_FILENO) < 0) return false;
        ::close(null);
    } else {
        ::fcntl(STDERR_FILENO, F_SETFD, 0);
    }
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
        for (int fd = 3; fd < kCloseUpTo; ++fd) ::close(fd);
    }
    return true;
}

int DropCapabilities() {
    // The bounding set can only shrink with CAP_SETPCAP (a helper started by root).
    for (int cap = 0; cap <= CAP_LAST_CAP; ++cap) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
        return errno;
    __user_cap_data_struct none[2] = {};
    if (CapSet(none) != 0) return errno;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
    // Its starter must not attach to it (ptrace, pidfd_getfd, /proc/<pid>/fd) and take the
    // raw socket. The kernel already does this for a file that gained a capability; a helper
    // started by root gains none.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return errno;
    // Trust only what the kernel says is left.
    __user_cap_data_struct left[2] = {};
    if (CapGet(left) != 0) return errno;
    for (const auto& d : left)
        if (d.effective || d.permitted || d.inheritable) return EPERM;
    return 0;
}

bool NoNewPrivs() {
    return ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
}

}  // namespace zelvarin::netraw
