/*
 * Runs short request/answer exchanges with the kernel over a nonblocking NETLINK_ROUTE socket.
 * Each request gets a fresh sequence number and is sent; answers are then polled for under one
 * shared one-second deadline, and every message in each datagram is walked. Messages with another
 * number are skipped, NLMSG_DONE ends a dump with success, an error message ends the exchange with
 * its verdict, and any other message goes to visit.
 */
#include "core/scan/arp_netlink.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace zelvarin {

Rtnetlink::Rtnetlink()
    : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE)) {}

Rtnetlink::~Rtnetlink() {
    if (fd_ >= 0) ::close(fd_);
}

bool Rtnetlink::exchange(void* request, std::size_t length,
                         const std::function<void(const nlmsghdr*)>& visit) {
    if (fd_ < 0 || length < sizeof(nlmsghdr)) return false;
    auto* req = static_cast<nlmsghdr*>(request);
    // Written into the caller's buffer, so that answers are matched to this request and not to one
    // that timed out earlier.
    req->nlmsg_seq = ++seq_;
    // Decides below whether to keep reading until NLMSG_DONE or to stop at the first answer.
    const bool dump = (req->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd_, request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        ssize_t(length))
        return false;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0) {
            // EAGAIN can follow a ready poll on the nonblocking socket; the loop retries until the
            // deadline.
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        int remaining = int(got);
        for (auto* h = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(h, remaining);
             h = NLMSG_NEXT(h, remaining)) {
            // Stale answers to an earlier, timed-out request carry an older number.
            if (h->nlmsg_seq != seq_) continue;
            if (h->nlmsg_type == NLMSG_DONE) return true;
            if (h->nlmsg_type == NLMSG_ERROR) {
                if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return false;
                const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                return e->error == 0;
            }
            visit(h);
            if (!dump) return true;
        }
    }
}

}  // namespace zelvarin
