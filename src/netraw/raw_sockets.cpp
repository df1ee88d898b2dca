/*
 * Opens the helper's two raw sockets and does their I/O: a packet socket filtered in the kernel to
 * ARP replies, and a raw ICMP socket filtered to echo replies. SendArpRequest broadcasts a frame
 * built by ArpRequestFrame from a Session::ArpSend. DrainArpReplies reads waiting frames and
 * parses them, keeps only those Session::answers accepts, and stamps each one with steady-clock
 * nanoseconds. Echo sends through SendEchoRequest, waits through AwaitEchoReply until the
 * request's deadline, and turns the outcome into an EchoResult. Both sockets are non-blocking.
 */
#include "netraw/raw_sockets.h"

#include "netraw/arp_frame.h"
#include "netraw/echo_exchange.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/icmp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zelvarin::netraw {

namespace {

// Frames read per wake-up: the work of one round stays bounded whatever arrives.
constexpr int kMaxFramesPerDrain = 1024;

// Gives a steady-clock time as nanoseconds from that clock's epoch; this is the stamp each
// ArpReply carries.
std::uint64_t SinceBoot(Clock::time_point t) {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

int Fail(int fd) {
    // close may overwrite errno, so the failed call's error is saved and restored for the caller.
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
}

}  // namespace

int OpenArpSocket() {
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ARP));
    if (fd < 0) return -1;
    // ARP replies only: "ldh [20]; jeq #2; ret #len; ret #0".
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, kArpOperationOffset),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArpOpReply, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    const sock_fprog program{sizeof code / sizeof code[0], code};
    // If the filter cannot be attached, the socket is closed and not returned, because it would
    // otherwise see every ARP frame.
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        return Fail(fd);
    // Our own requests would otherwise come back to us.
    const int one = 1;
    ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    // DrainArpReplies also skips frames marked PACKET_OUTGOING, so our own frames are dropped
    // there as well.
    return fd;
}

int OpenEchoSocket() {
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (fd < 0) return -1;
    const int ttl = 255;
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return Fail(fd);
    // A raw ICMP socket sees every ICMP message the host receives; keep echo replies only.
    icmp_filter filter{};
    // Each set bit blocks that ICMP type, so every type except echo reply is filtered out.
    filter.data = ~(1u << ICMP_ECHOREPLY);
    if (::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) return Fail(fd);
    return fd;
}

void SendArpRequest(int fd, const Session::ArpSend& send) {
    const ArpFrame frame = ArpRequestFrame(send.from.mac, send.from.ip, send.target);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = send.from.ifindex;
    to.sll_halen = 6;
    // The Ethernet broadcast address sends the request to every host on that interface's link.
    for (int i = 0; i < 6; ++i) to.sll_addr[i] = 0xFF;
    ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void DrainArpReplies(int fd, const Session& session,
                     const std::function<void(const ArpReply&)>& report) {
    // A frame longer than 256 bytes is cut short by recvfrom, and the parser sees only its start.
    std::array<std::uint8_t, 256> frame;
    // The loop reads at most kMaxFramesPerDrain frames, and each EINTR retry counts as one of
    // them.
    for (int i = 0; i < kMaxFramesPerDrain; ++i) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd, frame.data(), frame.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR) continue;
            // EAGAIN, which means nothing is left, ends the drain, and so does any other error.
            return;
        }
        // The time is taken right after receipt. It both decides the reply window and goes into
        // the report.
        const Clock::time_point arrived = Clock::now();
        if (from.sll_pkttype == PACKET_OUTGOING) continue;
        const auto reply = ParseArpReplyFrame(frame.data(), std::size_t(got));
        if (!reply || !session.answers(from.sll_ifindex, *reply, arrived)) continue;
        report(ArpReply{reply->senderIp, reply->senderMac, SinceBoot(arrived)});
        // A frame sent from another card than the one it names: the scan hears both claims.
        if (reply->etherSource != reply->senderMac)
            report(ArpReply{reply->senderIp, reply->etherSource, SinceBoot(arrived)});
    }
}

EchoResult Echo(int fd, const EchoRequest& request) {
    EchoResult result;
    result.target = request.target;
    result.id = request.id;
    result.seq = request.seq;
    // The result starts as NoReply, so a failed send or an expired wait returns it with only the
    // request fields filled in.
    result.verdict = Verdict::NoReply;
    const std::optional<EchoClock::time_point> sent =
        SendEchoRequest(fd, request.target, request.id, request.seq);
    if (!sent) return result;
    const auto arrived = AwaitEchoReply(fd, true, request.target, request.id, request.seq,
                                        *sent + std::chrono::milliseconds(request.waitMs));
    if (!arrived) return result;
    result.verdict = Verdict::Done;
    // Example: a reply 1.5 ms after the send gives roundTripUs 1500.
    result.roundTripUs = std::uint32_t(
        std::chrono::duration_cast<std::chrono::microseconds>(*arrived - *sent).count());
    return result;
}

}  // namespace zelvarin::netraw
