/*
 * Runs a raw-socket helper program as a child process and talks to it over a Unix stream socket
 * pair. Start checks the path, spawns the helper with one end of the pair as its standard input
 * and output, and turns its first record, a hello, into a RawAccessKind. After that, send writes
 * encoded requests, and next gathers received bytes into in_, from which takeBuffered takes whole
 * records. A failed send, unreadable data or flooding calls abandon, which closes the descriptor
 * and kills the helper; the destructor then reaps it.
 */
#include "core/scan/netraw_channel.h"

#include <QFile>
#include <QFileInfo>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zelvarin {

namespace {

using Clock = std::chrono::steady_clock;

// The helper's hello comes within milliseconds; this only bounds a helper that hangs.
constexpr int kHelloWaitMs = 3000;
// How long a helper whose channel was closed may take to end before it is killed.
constexpr int kEndWaitMs = 500;
// Bounds the bytes buffered from the helper: a record is at most 34 bytes, and the program
// reads them as they come.
constexpr std::size_t kMaxBuffered = 64 * 1024;

// Failed falls through to HelperFailed, as does any value outside the listed cases.
RawAccessKind FromHello(netraw::HelloState state) {
    switch (state) {
        case netraw::HelloState::Ready:
            return RawAccessKind::Helper;
        case netraw::HelloState::NoCapability:
            return RawAccessKind::HelperNoCapability;
        case netraw::HelloState::NoNewPrivs:
            return RawAccessKind::HelperNoNewPrivs;
        case netraw::HelloState::LockMissing:
            return RawAccessKind::HelperLockMissing;
        case netraw::HelloState::LockNotPermitted:
            return RawAccessKind::HelperLockNotPermitted;
        case netraw::HelloState::LockWrong:
            return RawAccessKind::HelperLockWrong;
        case netraw::HelloState::Failed:
            break;
    }
    return RawAccessKind::HelperFailed;
}

// Gives the child kEndWaitMs to exit, checking every millisecond. If it is still running after
// that, it is killed and waited for without limit, so no zombie is left. A waitpid error other
// than EINTR ends the wait at once.
void Reap(pid_t pid) {
    const auto end = Clock::now() + std::chrono::milliseconds(kEndWaitMs);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the helper with the channel as its standard input and output, no environment
// and default signal handling. The child's pid, or -1 with errno set.
pid_t Spawn(const QByteArray& path, const char* service, int channel) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    // The child starts with an empty signal mask and every signal at its default action, whatever
    // this program has set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(service), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error instead of setting errno, so it is copied into errno for the
    // caller.
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

}  // namespace

std::unique_ptr<NetrawChannel> NetrawChannel::Start(const QString& path, NetrawService service,
                                                    RawAccess* access) {
    RawAccess ignored;
    // With no RawAccess given, results go to a local, so the code below never tests for null.
    RawAccess& said = access ? *access : ignored;
    said.error = 0;
    RawAccessKind& result = said.kind;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || !file.isFile() || !file.isExecutable()) {
        // Executable by someone, but not by us: the installed helper's group keeps us out.
        const bool groupOnly =
            file.isFile() &&
            (file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        result = groupOnly ? RawAccessKind::HelperNotPermitted : RawAccessKind::HelperMissing;
        return nullptr;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        result = RawAccessKind::HelperFailed;
        return nullptr;
    }
    const pid_t pid =
        Spawn(QFile::encodeName(path), service == NetrawService::Arp ? "arp" : "echo", pair[1]);
    // Kept before close, which may change errno.
    const int spawnError = errno;
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        result = spawnError == ENOENT ? RawAccessKind::HelperMissing : RawAccessKind::HelperFailed;
        if (result == RawAccessKind::HelperFailed) said.error = spawnError;
        return nullptr;
    }
    std::unique_ptr<NetrawChannel> channel(new NetrawChannel(pair[0], pid));
    // The first record must be a hello with the same protocol version. No record within
    // kHelloWaitMs, or any other record, counts as a failed helper; returning then destroys
    // channel, which closes the socket and reaps the child.
    const auto hello = channel->next(kHelloWaitMs);
    const auto* h = hello ? std::get_if<netraw::Hello>(&*hello) : nullptr;
    if (!h || h->version != netraw::kProtocolVersion) {
        result = RawAccessKind::HelperFailed;
        return nullptr;
    }
    result = FromHello(h->state);
    if (result != RawAccessKind::Helper) {
        // On a refusal, the system error the helper reported is passed on.
        said.error = h->error;
        return nullptr;
    }
    return channel;
}

NetrawChannel::~NetrawChannel() {
    if (fd_ >= 0) ::close(fd_);
    // This also runs after abandon, which only killed the child, so the child is always waited
    // for.
    Reap(pid_);
}

void NetrawChannel::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    // Setting fd_ to -1 makes alive() false, and later send and next calls return without touching
    // the closed descriptor.
    fd_ = -1;
    ::kill(pid_, SIGKILL);
}

bool NetrawChannel::send(const netraw::Request& request) {
    if (fd_ < 0) return false;
    std::vector<std::uint8_t> bytes;
    netraw::Append(bytes, request);
    std::size_t done = 0;
    // A stream send may take only part of the bytes, so it repeats until all have gone.
    while (done < bytes.size()) {
        // MSG_NOSIGNAL: a helper that has died must not take the program with it (SIGPIPE).
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Any error other than EINTR means the helper is gone or unusable.
            abandon();
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::optional<netraw::Response> NetrawChannel::takeBuffered() {
    for (;;) {
        const auto r = netraw::ReadResponse(in_.data(), in_.size());
        switch (r.status) {
            // Unknown records are dropped and reading goes on; Junk ends the helper, and what is
            // left in in_ is never read.
            case netraw::ReadStatus::Incomplete:
                return std::nullopt;
            case netraw::ReadStatus::Junk:
                abandon();
                return std::nullopt;
            case netraw::ReadStatus::Unknown:
                in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(r.consumed));
                continue;
            case netraw::ReadStatus::Record:
                in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(r.consumed));
                return r.value;
        }
    }
}

std::optional<netraw::Response> NetrawChannel::next(int waitMs) {
    // A negative wait counts as zero, so next(0) returns only what is buffered or already
    // readable.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        if (auto record = takeBuffered()) return record;
        if (fd_ < 0) return std::nullopt;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno != EINTR) {
            abandon();
            return std::nullopt;
        }
        // A poll that timed out or was interrupted loops again until the deadline has passed. With
        // no time left, poll still checks the socket once before next gives up.
        if (ready <= 0) {
            if (left.count() <= 0) return std::nullopt;
            continue;
        }
        std::uint8_t chunk[4096];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The loop goes on after abandon, so records already buffered are still handed out before
        // nullopt. For example, a helper that writes a final record and exits: recv returns 0, the
        // channel is abandoned, and takeBuffered still yields that record.
        if (got <= 0 || in_.size() + std::size_t(got) > kMaxBuffered) {
            abandon();  // ended (what it said before still counts), or flooding us
            continue;
        }
        in_.insert(in_.end(), chunk, chunk + got);
    }
}

}  // namespace zelvarin
