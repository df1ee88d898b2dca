// zelvarin-netraw: the only file of Zelvarin that carries a capability (cap_net_raw+ep).
// zelvarin and zelvarin-cli start it from their own folder with one argument, "arp" or
// "echo", and talk to it over its standard input and output (netraw_protocol.h). It opens
// that one raw socket, drops every capability and then serves requests until its input
// closes: ARP requests to hosts on directly connected subnets and the replies to them, or
// ICMP echo requests and their genuine replies. Nothing else. ARP frames go out only in
// this helper's turn at the host's one ARP budget (arp_turn.h).
#include "netraw/arp_turn.h"
#include "netraw/interfaces.h"
#include "netraw/netraw_protocol.h"
#include "netraw/netraw_session.h"
#include "netraw/privileges.h"
#include "netraw/raw_sockets.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace zelvarin::netraw;

namespace {

// Exit codes (the program reads the hello record, not these).
constexpr int kExitDone = 0;
constexpr int kExitRefusedToStart = 1;
constexpr int kExitJunk = 3;
constexpr int kExitChannel = 4;

constexpr std::size_t kReadChunk = 4096;

bool WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool Say(const Response& response) {
    std::vector<std::uint8_t> out;
    Append(out, response);
    return WriteAll(out);
}

HelloState WhyNotOpened(int error) {
    if (error != EPERM && error != EACCES) return HelloState::Failed;
    return NoNewPrivs() ? HelloState::NoNewPrivs : HelloState::NoCapability;
}

class Helper {
  public:
    // `lockFd`: the host's ARP lock (arp_turn.h), for the ARP service.
    Helper(Service service, int fd, int lockFd, std::vector<LocalAddress> local)
        : service_(service),
          fd_(fd),
          session_(service, std::move(local), Clock::now()),
          turn_(lockFd) {}

    // Serves until the program closes the channel (or sends junk).
    int run() {
        std::vector<std::uint8_t> pending;
        for (;;) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {fd_, POLLIN, 0}};
            const nfds_t count = service_ == Service::Arp ? 2 : 1;
            if (::poll(fds, count, endTurnWhenDue()) < 0) {
                if (errno == EINTR) continue;
                return kExitChannel;
            }
            if (count == 2 && (fds[1].revents & POLLIN)) {
                DrainArpReplies(fd_, session_, [&](const ArpReply& r) { Append(out_, r); });
                if (!flush()) return kExitChannel;
            }
            if (fds[0].revents == 0) continue;
            std::uint8_t chunk[kReadChunk];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) return kExitDone;
            pending.insert(pending.end(), chunk, chunk + got);
            if (const int end = serve(pending); end >= 0) return end;
        }
    }

  private:
    // Answers every whole request in `pending`; an exit code when the helper must end.
    int serve(std::vector<std::uint8_t>& pending) {
        std::size_t at = 0;
        int end = -1;
        while (end < 0) {
            const Read<Request> r = ReadRequest(pending.data() + at, pending.size() - at);
            if (r.status == ReadStatus::Incomplete) break;
            if (r.status == ReadStatus::Junk) {
                Append(out_, Refused{r.type, Verdict::Junk});
                end = kExitJunk;
                break;
            }
            if (r.status == ReadStatus::Unknown)
                Append(out_, Refused{r.type, Verdict::UnknownRequest});
            else
                handle(*r.value);
            at += r.consumed;
        }
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
        if (!flush()) return kExitChannel;
        return end;
    }

    void handle(const Request& request) {
        if (const auto* arp = std::get_if<ArpRequest>(&request)) {
            if (service_ == Service::Arp && !takeTurn()) {
                Append(out_, ArpAsked{arp->target, Verdict::Busy});
                return;
            }
            const auto decision = session_.arp(*arp, Clock::now());
            if (const auto* send = std::get_if<Session::ArpSend>(&decision)) {
                SendArpRequest(fd_, *send);
                turn_.sent(Clock::now());
                Append(out_, ArpAsked{arp->target, Verdict::Done});
            } else {
                Append(out_, ArpAsked{arp->target, std::get<Verdict>(decision)});
            }
            return;
        }
        const auto& echo = std::get<EchoRequest>(request);
        const Verdict verdict = session_.echo(echo, Clock::now());
        if (verdict == Verdict::Done) {
            Append(out_, Echo(fd_, echo));
        } else {
            Append(out_, EchoResult{echo.target, echo.id, echo.seq, verdict, 0});
        }
    }

    // Ends the turn once it is due; the poll timeout until then, or -1 without a turn.
    int endTurnWhenDue() {
        if (!turn_.held()) return -1;
        const auto now = Clock::now();
        const auto due = turn_.endsAt(now, session_.arpUntilFull(now));
        if (due <= now) {
            turn_.end(now, false);
            return -1;
        }
        return int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }

    // Whether this helper may send now: its turn goes on, or it got one within kTurnWait.
    bool takeTurn() {
        if (turn_.overlong(Clock::now())) {
            // Cut, once the bucket is full again, and let a waiting helper in.
            const auto now = Clock::now();
            if (!passOnRepliesUntil(now + session_.arpUntilFull(now))) return false;
            turn_.end(Clock::now(), true);
        }
        const auto giveUp = Clock::now() + kTurnWait;
        for (;;) {
            const auto now = Clock::now();
            if (turn_.tryTake(now)) return true;
            if (now >= giveUp || !passOnRepliesUntil(std::min(giveUp, now + kTurnRetry)))
                return false;
        }
    }

    // Passes on ARP replies until `until`; false once the program has gone away.
    bool passOnRepliesUntil(Clock::time_point until) {
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return true;
            // The program's end only for hang-ups: its requests wait their turn.
            pollfd fds[2] = {{STDIN_FILENO, 0, 0}, {fd_, POLLIN, 0}};
            if (::poll(fds, 2, int(left)) < 0 && errno != EINTR) return false;
            if (fds[0].revents & (POLLHUP | POLLERR)) return false;
            if (fds[1].revents & POLLIN) {
                DrainArpReplies(fd_, session_, [&](const ArpReply& r) { Append(out_, r); });
                if (!flush()) return false;
            }
        }
    }

    bool flush() {
        const bool ok = WriteAll(out_);
        out_.clear();
        return ok;
    }

    Service service_;
    int fd_;
    Session session_;
    ArpTurn turn_;
    std::vector<std::uint8_t> out_;
};

}  // namespace

int main(int argc, char** argv) {
    ClearEnvironment();
    if (!KeepOnlyChannel()) return kExitChannel;
    // A program that went away shows as a failed write, not as a signal.
    ::signal(SIGPIPE, SIG_IGN);

    const bool arp = argc == 2 && std::strcmp(argv[1], "arp") == 0;
    const bool echo = argc == 2 && std::strcmp(argv[1], "echo") == 0;
    if (!arp && !echo) {
        Say(Hello{kProtocolVersion, HelloState::Failed, EINVAL});
        return kExitRefusedToStart;
    }
    Hello refusal;
    const int lockFd = arp ? OpenArpLock(refusal) : -1;
    if (arp && lockFd < 0) {
        Say(refusal);
        return kExitRefusedToStart;
    }
    const int fd = arp ? OpenArpSocket() : OpenEchoSocket();
    if (fd < 0) {
        const int error = errno;
        Say(Hello{kProtocolVersion, WhyNotOpened(error), std::uint16_t(error)});
        return kExitRefusedToStart;
    }
    if (const int error = DropCapabilities(); error != 0) {
        Say(Hello{kProtocolVersion, HelloState::Failed, std::uint16_t(error)});
        return kExitRefusedToStart;
    }
    const auto local = ReadLocalAddresses();
    if (!local) {
        Say(Hello{kProtocolVersion, HelloState::Failed, std::uint16_t(errno)});
        return kExitRefusedToStart;
    }
    if (!Say(Hello{})) return kExitChannel;
    return Helper(arp ? Service::Arp : Service::Echo, fd, lockFd, *local).run();
}
