// zelvarin-netraw: the only file of Zelvarin that carries a capability (cap_net_raw+ep).
// zelvarin and zelvarin-cli start it from their own folder with one argument, "arp" or
// "echo", and talk to it over its standard input and output (netraw_protocol.h). It opens
// that one raw socket, drops every capability and then serves requests until its input
// closes: ARP requests to hosts on directly connected subnets and the replies to them, or
// ICMP echo requests and their genuine replies. Nothing else.
#include "netraw/interfaces.h"
#include "netraw/netraw_protocol.h"
#include "netraw/netraw_session.h"
#include "netraw/privileges.h"
#include "netraw/raw_sockets.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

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
    Helper(Service service, int fd, std::vector<LocalAddress> local)
        : service_(service), fd_(fd), session_(service, std::move(local), Clock::now()) {}

    // Serves until the program closes the channel (or sends junk).
    int run() {
        std::vector<std::uint8_t> pending;
        for (;;) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {fd_, POLLIN, 0}};
            const nfds_t count = service_ == Service::Arp ? 2 : 1;
            if (::poll(fds, count, -1) < 0) {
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
            const auto decision = session_.arp(*arp, Clock::now());
            if (const auto* send = std::get_if<Session::ArpSend>(&decision)) {
                SendArpRequest(fd_, *send);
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

    bool flush() {
        const bool ok = WriteAll(out_);
        out_.clear();
        return ok;
    }

    Service service_;
    int fd_;
    Session session_;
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
    return Helper(arp ? Service::Arp : Service::Echo, fd, *local).run();
}
