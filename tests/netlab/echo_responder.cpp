// A lab host that answers pings wrongly: its kernel is told to ignore echo requests
// (icmp_echo_ignore_all), and this program answers each one on a raw socket with an echo
// reply carrying another identifier, one with another sequence number, one with a broken
// checksum and a "host unreachable" error quoting the request; with --then-right it sends the
// genuine reply after those.
//
//   echo_responder [--then-right]
//
// Prints "ready" once it listens.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

volatile std::sig_atomic_t stopping = 0;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "echo_responder: %s\n", what);
    std::exit(2);
}

// RFC 1071.
void FillChecksum(Bytes& m) {
    m[2] = m[3] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < m.size(); i += 2)
        sum += std::uint32_t(m[i] << 8 | (i + 1 < m.size() ? m[i + 1] : 0));
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    m[2] = std::uint8_t(~sum >> 8);
    m[3] = std::uint8_t(~sum);
}

Bytes EchoReply(const std::uint8_t* request, std::size_t length) {
    Bytes m(request, request + length);
    m[0] = 0;  // echo reply
    FillChecksum(m);
    return m;
}

// The wrong answers to an echo request (IPv4 header + ICMP) whose ICMP part starts at `icmp`.
std::vector<Bytes> WrongAnswers(const std::uint8_t* packet, std::size_t ipHeader,
                                std::size_t length) {
    const std::uint8_t* icmp = packet + ipHeader;
    const std::size_t icmpLength = length - ipHeader;
    std::vector<Bytes> out;
    Bytes otherId = EchoReply(icmp, icmpLength);
    otherId[5] ^= 0x01;
    FillChecksum(otherId);
    out.push_back(otherId);
    Bytes otherSeq = EchoReply(icmp, icmpLength);
    otherSeq[7] ^= 0x01;
    FillChecksum(otherSeq);
    out.push_back(otherSeq);
    Bytes broken = EchoReply(icmp, icmpLength);
    broken[2] ^= 0x01;
    out.push_back(broken);
    // RFC 792: destination unreachable, code 1 (host), the request's IP header and the first
    // 8 bytes of its data.
    Bytes unreachable = {3, 1, 0, 0, 0, 0, 0, 0};
    unreachable.insert(unreachable.end(), packet,
                       packet + ipHeader + std::min<std::size_t>(icmpLength, 8));
    FillChecksum(unreachable);
    out.push_back(unreachable);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool thenRight = argc > 1 && std::strcmp(argv[1], "--then-right") == 0;
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    {
        std::ofstream ignore("/proc/sys/net/ipv4/icmp_echo_ignore_all");
        ignore << "1\n";
        if (!ignore.flush()) Fail("cannot silence the kernel's echo replies");
    }
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) Fail("raw ICMP socket");
    std::printf("ready\n");
    std::fflush(stdout);

    while (!stopping) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) != 1) continue;
        std::uint8_t buf[1500];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 20) continue;
        const std::size_t ipHeader = std::size_t(buf[0] & 0x0F) * 4;
        if (ipHeader < 20 || std::size_t(n) < ipHeader + 8) continue;
        if (buf[ipHeader] != 8 || buf[ipHeader + 1] != 0) continue;  // echo requests only
        std::vector<Bytes> answers = WrongAnswers(buf, ipHeader, std::size_t(n));
        if (thenRight) answers.push_back(EchoReply(buf + ipHeader, std::size_t(n) - ipHeader));
        for (const Bytes& a : answers)
            ::sendto(fd, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
    return 0;
}
