// A fake NetBIOS host for the test lab: answers node-status queries on UDP 137 with a
// name table given on the command line, optionally late, and optionally answers ARP
// itself after a delay (for hosts whose kernel is told to stay silent, arp_ignore=8).
//
//   nbstat_responder [--name NAME,SUFFIX[,group]]... [--unit-id HEX12] [--delay-ms N]
//                    [--no-nbstat] [--arp-iface IF --arp-ip A.B.C.D --arp-delay-ms N
//                                   [--arp-sender-mac HEX12]]
//
// NAME may be "hex:..." for raw bytes (a code page 936 name). Prints "ready" once it listens.
#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

struct Name {
    std::string bytes;
    std::uint8_t suffix = 0;
    bool group = false;
};

struct Options {
    std::vector<Name> names;
    std::uint8_t unitId[6] = {};
    int delayMs = 0;
    bool nbstat = true;
    std::string arpIface;
    in_addr arpIp{};
    int arpDelayMs = -1;
    // The ARP sender field names this MAC, not the card's own that the frame comes from.
    std::uint8_t arpSenderMac[6] = {};
    bool arpSenderGiven = false;
};

struct Pending {
    Clock::time_point due;
    int fd;
    Bytes bytes;
    sockaddr_storage to;
    socklen_t toLength;
};

volatile std::sig_atomic_t stopping = 0;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "nbstat_responder: %s\n", what);
    std::exit(2);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail("bad hex digit");
}

std::string FromHex(const std::string& hex) {
    if (hex.size() % 2) Fail("odd hex length");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += char(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]));
    return out;
}

Name ParseName(const std::string& wanted) {
    const auto c1 = wanted.find(',');
    if (c1 == std::string::npos) Fail("--name NAME,SUFFIX[,group]");
    Name n;
    const std::string text = wanted.substr(0, c1);
    n.bytes = text.rfind("hex:", 0) == 0 ? FromHex(text.substr(4)) : text;
    if (n.bytes.size() > 15) Fail("name longer than 15 bytes");
    const auto c2 = wanted.find(',', c1 + 1);
    n.suffix = std::uint8_t(std::strtoul(wanted.substr(c1 + 1, c2 - c1 - 1).c_str(), nullptr, 16));
    n.group = c2 != std::string::npos && wanted.substr(c2 + 1) == "group";
    return n;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("missing value");
            return argv[++i];
        };
        if (a == "--name") {
            o.names.push_back(ParseName(value()));
        } else if (a == "--unit-id") {
            const std::string id = FromHex(value());
            if (id.size() != 6) Fail("--unit-id takes 12 hex digits");
            std::memcpy(o.unitId, id.data(), 6);
        } else if (a == "--delay-ms") {
            o.delayMs = std::atoi(value().c_str());
        } else if (a == "--no-nbstat") {
            o.nbstat = false;
        } else if (a == "--arp-iface") {
            o.arpIface = value();
        } else if (a == "--arp-ip") {
            if (inet_aton(value().c_str(), &o.arpIp) == 0) Fail("bad --arp-ip");
        } else if (a == "--arp-delay-ms") {
            o.arpDelayMs = std::atoi(value().c_str());
        } else if (a == "--arp-sender-mac") {
            const std::string mac = FromHex(value());
            if (mac.size() != 6) Fail("--arp-sender-mac takes 12 hex digits");
            std::memcpy(o.arpSenderMac, mac.data(), 6);
            o.arpSenderGiven = true;
        } else {
            Fail("unknown argument");
        }
    }
    return o;
}

// Appends through resize and memcpy: GCC 12 at -O3 sees a vector's range insert from a
// fixed array read past the array (-Warray-bounds), which it does not.
void Append(Bytes& b, const std::uint8_t* bytes, std::size_t n) {
    const std::size_t at = b.size();
    b.resize(at + n);
    std::memcpy(b.data() + at, bytes, n);
}

// RFC 1002 4.2.18 NODE STATUS RESPONSE to a request whose question starts at byte 12.
Bytes NodeStatusReply(const std::uint8_t* request, const Options& o) {
    const std::uint8_t header[] = {request[0], request[1], 0x84, 0x00, 0, 0, 0, 1, 0, 0, 0, 0};
    Bytes r;
    Append(r, header, sizeof header);
    Append(r, request + 12, 34);  // RR_NAME: the question's name
    const std::size_t rdLength = 1 + 18 * o.names.size() + 46;
    const std::uint8_t rr[] = {0x00,
                               0x21,
                               0x00,
                               0x01,
                               0,
                               0,
                               0,
                               0,
                               std::uint8_t(rdLength >> 8),
                               std::uint8_t(rdLength & 0xFF)};
    Append(r, rr, sizeof rr);
    r.push_back(std::uint8_t(o.names.size()));
    for (const Name& n : o.names) {
        std::string padded = n.bytes;
        padded.resize(15, ' ');
        r.insert(r.end(), padded.begin(), padded.end());
        r.push_back(n.suffix);
        r.push_back(n.group ? 0x84 : 0x04);  // B-node, active; G bit for a group
        r.push_back(0x00);
    }
    Append(r, o.unitId, 6);  // STATISTICS begin with UNIT_ID
    r.insert(r.end(), 40, 0);
    return r;
}

int OpenNbstat() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) Fail("udp socket");
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(137);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) Fail("bind udp 137");
    return fd;
}

int OpenArp(const Options& o, int& ifindex, std::uint8_t mac[6]) {
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ARP));
    if (fd < 0) Fail("packet socket");
    ifreq req{};
    std::snprintf(req.ifr_name, IFNAMSIZ, "%s", o.arpIface.c_str());
    if (::ioctl(fd, SIOCGIFINDEX, &req) != 0) Fail("no such interface");
    ifindex = req.ifr_ifindex;
    if (::ioctl(fd, SIOCGIFHWADDR, &req) != 0) Fail("no hardware address");
    std::memcpy(mac, req.ifr_hwaddr.sa_data, 6);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ARP);
    at.sll_ifindex = ifindex;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) Fail("bind packet");
    // Only requests for our address wake us, as only they reach a real host's own CPU: every
    // responder woken by every broadcast of a scan would spend the scanning machine's time.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 38),  // the ARP target address
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(o.arpIp.s_addr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xffff),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog program{sizeof code / sizeof code[0], code};
    if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        Fail("packet filter");
    return fd;
}

// An ARP reply to a request for our address (RFC 826), or nothing.
bool ArpReply(const std::uint8_t* f, ssize_t n, const Options& o, const std::uint8_t mac[6],
              Bytes& reply) {
    if (n < 42 || f[12] != 0x08 || f[13] != 0x06) return false;
    const std::uint8_t* a = f + 14;
    if (a[6] != 0 || a[7] != 1 || std::memcmp(a + 24, &o.arpIp, 4) != 0) return false;
    reply.assign(42, 0);
    std::memcpy(reply.data(), a + 8, 6);  // to the asker
    std::memcpy(reply.data() + 6, mac, 6);
    reply[12] = 0x08;
    reply[13] = 0x06;
    std::uint8_t* r = reply.data() + 14;
    const std::uint8_t head[] = {0, 1, 8, 0, 6, 4, 0, 2};
    std::memcpy(r, head, sizeof head);
    std::memcpy(r + 8, o.arpSenderGiven ? o.arpSenderMac : mac, 6);
    std::memcpy(r + 14, &o.arpIp, 4);
    std::memcpy(r + 18, a + 8, 6);
    std::memcpy(r + 24, a + 14, 4);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    // Answer within the scanner's 5 ms even on a busy machine; fine to fail without root.
    sched_param prio{};
    prio.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &prio);

    std::vector<pollfd> fds;
    int udp = -1;
    int arp = -1;
    int arpIfindex = 0;
    std::uint8_t mac[6] = {};
    if (o.nbstat) fds.push_back({udp = OpenNbstat(), POLLIN, 0});
    if (o.arpDelayMs >= 0) fds.push_back({arp = OpenArp(o, arpIfindex, mac), POLLIN, 0});
    std::printf("ready\n");
    std::fflush(stdout);

    std::deque<Pending> pending;  // due times ascending: each kind has one fixed delay
    std::deque<Pending> pendingArp;
    while (!stopping) {
        int timeout = 1000;
        const auto now = Clock::now();
        for (auto* q : {&pending, &pendingArp}) {
            if (q->empty()) continue;
            const auto ms =
                std::chrono::ceil<std::chrono::milliseconds>(q->front().due - now).count();
            timeout = std::min<int>(timeout, int(std::max<long long>(ms, 0)));
        }
        ::poll(fds.data(), fds.size(), timeout);
        for (const pollfd& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            std::uint8_t buf[1500];
            Pending out{};
            out.fd = p.fd;
            out.toLength = sizeof out.to;
            const ssize_t n = ::recvfrom(p.fd, buf, sizeof buf, 0,
                                         reinterpret_cast<sockaddr*>(&out.to), &out.toLength);
            if (p.fd == udp) {
                // Only NBSTAT questions (type 0x0021 at 46-47) get an answer.
                if (n < 50 || buf[46] != 0x00 || buf[47] != 0x21 || (buf[2] & 0x80)) continue;
                out.bytes = NodeStatusReply(buf, o);
                out.due = Clock::now() + std::chrono::milliseconds(o.delayMs);
                pending.push_back(out);
            } else if (p.fd == arp) {
                if (!ArpReply(buf, n, o, mac, out.bytes)) continue;
                auto* ll = reinterpret_cast<sockaddr_ll*>(&out.to);
                ll->sll_ifindex = arpIfindex;
                ll->sll_halen = 6;
                std::memcpy(ll->sll_addr, out.bytes.data(), 6);
                out.due = Clock::now() + std::chrono::milliseconds(o.arpDelayMs);
                pendingArp.push_back(out);
            }
        }
        for (auto* q : {&pending, &pendingArp}) {
            while (!q->empty() && q->front().due <= Clock::now()) {
                const Pending& s = q->front();
                ::sendto(s.fd, s.bytes.data(), s.bytes.size(), 0,
                         reinterpret_cast<const sockaddr*>(&s.to), s.toLength);
                q->pop_front();
            }
        }
    }
    return 0;
}
