/*
 * Builds a throwaway network for tests and probes it. EnterLabNamespace moves the process once
 * into a fresh network namespace and builds the bridge, and Lab::addHost relies on that bridge:
 * each host is a named namespace linked to it by a veth pair, optionally made to drop UDP or keep
 * its kernel out of ARP, and running helper programs. Run, Spawn and Reap start external commands
 * as children with a deadline. Processes, namespaces and temporary folders are recorded in each
 * Host, and ~Lab tears them down. QueryNodeStatus and UdpRefused probe a host's address from the
 * lab's own namespace.
 */
#include "netlab.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#ifndef ZELVARIN_NBSTAT_RESPONDER
#error "ZELVARIN_NBSTAT_RESPONDER must name the responder executable"
#endif
#ifndef ZELVARIN_ECHO_RESPONDER
#error "ZELVARIN_ECHO_RESPONDER must name the echo responder executable"
#endif

namespace zelvarin::netlab {

namespace {

using Clock = std::chrono::steady_clock;
// Every host's veth joins this bridge, and ~Lab flushes its neighbour table.
constexpr const char* kBridge = "labbr";

// Named namespaces are visible to every process, so the pid keeps concurrent test runs apart: pid
// 4321 and octet 7 give "zl4321h7". Octet 0 serves only as a throwaway probe name.
std::string NamespaceName(int octet) {
    return "zl" + std::to_string(::getpid()) + "h" + std::to_string(octet);
}

std::string HostAddress(int octet) {
    return kPrefix + std::to_string(octet);
}

// Waits for a child for at most `timeoutMs`, then kills it. Its exit status or -1.
int Reap(pid_t pid, int timeoutMs) {
    // Polls with WNOHANG every 2 ms rather than blocking, so the deadline holds.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A child killed by a signal also yields -1, the same as a timeout.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        // After the deadline the child is killed and waited for, so no zombie is left behind.
        if (Clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Starts argv as a child that dies with this process. Its stdout goes to `stdoutFd`
// (or /dev/null when -1).
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd) {
    // These pointers stay valid in the child up to execvp, because argv outlives the fork.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork so the child can tell whether its parent died before PR_SET_PDEATHSIG took
    // effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent gets the child's pid here, or -1 when fork failed.
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Lab hosts answer at real-time priority where allowed: the UDP 137 probe waits only
    // 5 ms, even on a busy machine. The policy survives exec.
    sched_param prio{};
    // Failure without privilege is ignored, and the child runs at normal priority.
    prio.sched_priority = 10;
    ::sched_setscheduler(0, SCHED_FIFO, &prio);
    // If the parent is already gone, the death signal will never come, so the child leaves at
    // once.
    if (::getppid() != parent) ::_exit(127);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(stdoutFd >= 0 ? stdoutFd : devnull, STDOUT_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// A namespace is identified by the inode of its /proc file. Both lookups failing yields 0 == 0,
// which counts as being in the same namespace.
ino_t NamespaceInode(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A 50-byte NBSTAT query: the header with one question (byte 5), the wildcard name "*" in
// first-level encoding (length 0x20, then 32 letters), the closing zero at 45, type 0x0021 at
// 46-47 and class 1 at 48-49.
std::vector<std::uint8_t> NodeStatusRequest() {
    std::vector<std::uint8_t> r(50, 0);
    r[1] = 0x77;  // transaction id
    r[5] = 1;
    r[12] = 0x20;
    r[13] = 'C';
    r[14] = 'K';
    for (int i = 15; i <= 44; ++i) r[i] = 'A';
    r[47] = 0x21;
    r[49] = 0x01;
    return r;
}

// In a node-status reply, 12 header bytes, the 34-byte name and 10 bytes of type, class, TTL and
// length put the name count at byte 56. Entries of 18 bytes follow from 57, and only their first
// 15 bytes are compared. Entries cut off by the reply's end are skipped.
bool HasName(const std::vector<std::uint8_t>& reply, const std::string& name) {
    if (reply.size() < 57) return false;
    const std::size_t n = reply[56];
    std::string padded = name;
    padded.resize(15, ' ');
    for (std::size_t k = 0; k < n && 57 + 18 * k + 15 <= reply.size(); ++k)
        if (std::memcmp(reply.data() + 57 + 18 * k, padded.data(), 15) == 0) return true;
    return false;
}

}  // namespace

// Returns the child's exit status, 127 when the program could not be started, and -1 on a fork
// failure, a signal or a timeout.
int Run(const std::vector<std::string>& argv, int timeoutMs) {
    const pid_t pid = Spawn(argv, -1);
    return pid < 0 ? -1 : Reap(pid, timeoutMs);
}

bool HaveNftables() {
    return Run({"nft", "--version"}) == 0;
}

// True only for effective root whose first uid_map line maps 0 to 0. A root inside a user
// namespace mapped elsewhere, or an unreadable map, gives false.
bool MayBecomeNobody() {
    if (::geteuid() != 0) return false;
    std::ifstream map("/proc/self/uid_map");
    long inside = -1, outside = -1;
    map >> inside >> outside;
    return inside == 0 && outside == 0;
}

// The child switches to the given groups, gid and uid, with groups first because they cannot be
// changed after the uid is dropped. It then takes an exclusive flock and sends one byte. It holds
// the lock in pause() until it is killed. held_ becomes true only if that byte arrives within 5 s.
// A child that cannot open or lock the file exits without writing, and the parent sees only end of
// file.
LockHolder::LockHolder(const std::string& file, uid_t uid, const std::vector<gid_t>& groups) {
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(1);
        // O_NOFOLLOW refuses a symlink as the last path component.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(0);
        (void)!::write(said[1], "H", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(said[1]);
    pollfd p{said[0], POLLIN, 0};
    held_ = pid_ > 0 && ::poll(&p, 1, 5000) > 0 && (p.revents & POLLIN);
    ::close(said[0]);
}

// Killing the child closes its descriptor, which releases the flock. waitpid then reaps it.
LockHolder::~LockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

// The folder is everything before the last '/'. A path with no '/' is taken whole. Returns
// gid_t(-1) when stat fails.
gid_t FolderGroup(const std::string& file) {
    struct stat st {};
    const std::string folder = file.substr(0, file.rfind('/'));
    return ::stat(folder.c_str(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// The outcome is cached in a static, so unshare runs at most once per process. Later calls repeat
// the first result, failure included. An empty string means success.
std::string EnterLabNamespace() {
    static std::optional<std::string> outcome;
    if (outcome) return *outcome;
    if (::unshare(CLONE_NEWNET) != 0) {
        outcome = ErrnoText(
            "cannot create a network namespace (run as root inside "
            "scripts/in-netns.sh)");
        return *outcome;
    }
    // Never build the lab in the machine's own network namespace.
    if (NamespaceInode("/proc/self/ns/net") == NamespaceInode("/proc/1/ns/net")) {
        // The new namespace's inode equals PID 1's, so building the lab here would touch the
        // machine's own network.
        outcome = "still in the machine's network namespace";
        return *outcome;
    }
    const std::string probe = NamespaceName(0);
    // The bridge gets address .1/24 of the lab prefix and is brought up. The first failing command
    // stops the chain.
    if (Run({"ip", "link", "set", "lo", "up"}) != 0 ||
        Run({"ip", "link", "add", kBridge, "type", "bridge"}) != 0 ||
        Run({"ip", "addr", "add", std::string(kPrefix) + "1/24", "dev", kBridge}) != 0 ||
        Run({"ip", "link", "set", kBridge, "up"}) != 0) {
        outcome = "cannot build the lab bridge with ip(8)";
        return *outcome;
    }
    // Checks that named namespaces can be made before any host needs one. The result of deleting
    // the probe is not checked.
    if (Run({"ip", "netns", "add", probe}) != 0) {
        outcome = "cannot create named network namespaces (ip netns add failed)";
        return *outcome;
    }
    Run({"ip", "netns", "del", probe});
    outcome = std::string();
    return *outcome;
}

// Produces upper-case hex pairs. With ":" the result is "02:00:..."; with "" it is the 12 hex
// digits that the responder's --unit-id takes.
std::string Lab::MacText(const Mac& mac, const char* separator) {
    std::string s;
    char part[3];
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i) s += separator;
        std::snprintf(part, sizeof part, "%02X", mac[i]);
        s += part;
    }
    return s;
}

std::string Lab::addHost(const HostSpec& wanted) {
    // The scanner's own host keeps an empty ns, so startResponder runs the responder in this
    // namespace. The Host is appended even when the spec is rejected, and ~Lab skips its empty ns.
    if (wanted.octet == kScannerOctet) {
        // The scanner's own address: only a NetBIOS responder, in this namespace.
        Host& host = hosts_.emplace_back();
        if (wanted.names.empty() || wanted.arpDelayMs >= 0 || !wanted.nmbdName.empty() ||
            wanted.echo != EchoAnswers::Kernel)
            return "the scanner's own address takes only NetBIOS names";
        return startResponder(host, wanted, wanted.mac.value_or(Mac{}));
    }
    // The Host is appended and ns is set before any step runs, so ~Lab deletes the namespace even
    // when a later step fails.
    Host& host = hosts_.emplace_back();
    host.ns = NamespaceName(wanted.octet);
    const std::string veth = "lv" + std::to_string(wanted.octet);
    const Mac mac = wanted.mac.value_or(DefaultMac(wanted.octet));
    // The veth end lvN stays here on the bridge, and its peer becomes eth0 inside the host. The
    // MAC and address are set before the link goes up.
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "netns", "add", host.ns},
        {"ip", "link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", host.ns},
        {"ip", "link", "set", veth, "master", kBridge, "up"},
        {"ip", "-n", host.ns, "link", "set", "eth0", "address", MacText(mac, ":")},
        {"ip", "-n", host.ns, "addr", "add", HostAddress(wanted.octet) + "/24", "dev", "eth0"},
        {"ip", "-n", host.ns, "link", "set", "eth0", "up"},
        {"ip", "-n", host.ns, "link", "set", "lo", "up"},
    };
    for (const auto& step : steps)
        if (Run(step) != 0) return "lab step failed: " + step[0] + " " + step[1] + " " + step[2];
    // The UDP drop rule means probes to this host get neither an answer nor a port-unreachable
    // error.
    if (wanted.dropsUdp && Run({"ip", "netns", "exec", host.ns, "sh", "-c",
                                "nft add table inet lab && nft add chain inet lab input "
                                "'{ type filter hook input priority 0; policy accept; }' && "
                                "nft add rule inet lab input meta l4proto udp drop"}) != 0)
        return "cannot make " + host.ns + " drop UDP (nftables)";
    // With arp_ignore 8 the host's kernel answers no ARP request, which leaves ARP to the
    // responder's delayed replies.
    if (wanted.arpDelayMs >= 0 && Run({"ip", "netns", "exec", host.ns, "sh", "-c",
                                       "echo 8 > /proc/sys/net/ipv4/conf/eth0/arp_ignore"}) != 0)
        return "cannot silence the kernel's ARP in " + host.ns;
    // Both options would pass --arp-ip twice, and the responder keeps only the last one.
    if (wanted.claimsOctet > 0 && wanted.arpDelayMs >= 0)
        return "a host answers ARP late for itself or at once for another, not both";
    // A responder is needed for NetBIOS names, for late ARP, or for claiming another host's
    // address.
    if (!wanted.names.empty() || wanted.arpDelayMs >= 0 || wanted.claimsOctet > 0) {
        if (std::string e = startResponder(host, wanted, mac); !e.empty()) return e;
    }
    if (!wanted.nmbdName.empty()) {
        if (std::string e = startNmbd(host, wanted); !e.empty()) return e;
    }
    if (wanted.echo != EchoAnswers::Kernel) {
        if (std::string e = startEchoResponder(host, wanted); !e.empty()) return e;
    }
    return {};
}

// Only hosts made by this lab match. The scanner's host has an empty ns, so it never does.
bool Lab::setHostOnline(int octet, bool online) {
    const std::string ns = NamespaceName(octet);
    for (const Host& host : hosts_)
        if (host.ns == ns)
            return Run({"ip", "-n", ns, "link", "set", "eth0", online ? "up" : "down"}) == 0;
    return false;
}

// Names go as hex, so any bytes survive the command line. "WS01", suffix 0x20, group becomes
// "--name hex:57533031,20,group".
std::string Lab::startResponder(Host& host, const HostSpec& wanted, const Mac& mac) {
    std::vector<std::string> argv = {ZELVARIN_NBSTAT_RESPONDER};
    if (!host.ns.empty()) argv.insert(argv.begin(), {"ip", "netns", "exec", host.ns});
    for (const NetBiosName& n : wanted.names) {
        std::string hex = "hex:";
        char byte[3];
        for (unsigned char c : n.bytes) {
            std::snprintf(byte, sizeof byte, "%02x", c);
            hex += byte;
        }
        char suffix[3];
        std::snprintf(suffix, sizeof suffix, "%02x", n.suffix);
        argv.insert(argv.end(), {"--name", hex + "," + suffix + (n.group ? ",group" : "")});
    }
    // Without names the responder opens no UDP 137 socket and serves only ARP.
    if (wanted.names.empty()) argv.push_back("--no-nbstat");
    argv.insert(argv.end(), {"--unit-id", MacText(wanted.unitId.value_or(mac), ""), "--delay-ms",
                             std::to_string(wanted.replyDelayMs)});
    if (wanted.arpDelayMs >= 0)
        argv.insert(argv.end(), {"--arp-iface", "eth0", "--arp-ip", HostAddress(wanted.octet),
                                 "--arp-delay-ms", std::to_string(wanted.arpDelayMs)});
    // Claiming answers ARP at once for another host's address, from this host's eth0.
    if (wanted.claimsOctet > 0)
        argv.insert(argv.end(), {"--arp-iface", "eth0", "--arp-ip", HostAddress(wanted.claimsOctet),
                                 "--arp-delay-ms", "0"});
    if (wanted.arpSenderMac)
        argv.insert(argv.end(), {"--arp-sender-mac", MacText(*wanted.arpSenderMac, "")});
    return startAndAwaitReady(host, argv);
}

// Always runs inside the host's namespace. The scanner's host is rejected earlier when it asks for
// echo answers.
std::string Lab::startEchoResponder(Host& host, const HostSpec& wanted) {
    std::vector<std::string> argv = {"ip", "netns", "exec", host.ns, ZELVARIN_ECHO_RESPONDER};
    if (wanted.echo == EchoAnswers::WrongThenRight) argv.push_back("--then-right");
    return startAndAwaitReady(host, argv);
}

// Starts a lab program that prints "ready" once it listens, and waits for that.
std::string Lab::startAndAwaitReady(Host& host, const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return ErrnoText("pipe");
    // The child's end must survive exec: hand it over as its stdout.
    const pid_t pid = Spawn(argv, pipeFds[1]);
    ::close(pipeFds[1]);
    // The parent's write end is closed above, so a child that dies early gives end of file instead
    // of leaving the poll to run out.
    if (pid < 0) {
        ::close(pipeFds[0]);
        return ErrnoText("fork");
    }
    // Recorded before the readiness check, so ~Lab also stops a responder that never reported.
    host.processes.push_back(pid);
    pollfd p{pipeFds[0], POLLIN, 0};
    char line[16] = {};
    // Exactly five bytes must read "ready". A short read or end of file counts as not started.
    const bool ready = ::poll(&p, 1, 5000) == 1 && ::read(pipeFds[0], line, 5) == 5 &&
                       std::strncmp(line, "ready", 5) == 0;
    ::close(pipeFds[0]);
    return ready ? std::string() : "responder in " + host.ns + " did not start";
}

std::string Lab::startNmbd(Host& host, const HostSpec& wanted) {
    char dir[] = "/tmp/zelvarin-nmbd-XXXXXX";
    if (!::mkdtemp(dir)) return ErrnoText("mkdtemp");
    // Recorded so that ~Lab removes the folder.
    host.tempDir = dir;
    const std::string d = dir;
    // Every state, log and socket path lies under the temporary folder, so nmbd instances in
    // separate hosts share nothing.
    std::ofstream conf(d + "/smb.conf");
    conf << "[global]\n"
         << "netbios name = " << wanted.nmbdName << "\n"
         << "workgroup = " << wanted.nmbdWorkgroup << "\n"
         << "interfaces = eth0\nbind interfaces only = yes\n"
         << "dns proxy = no\nlocal master = no\ndomain master = no\npreferred master = no\n"
         << "lock directory = " << d << "/lock\nstate directory = " << d << "/state\n"
         << "cache directory = " << d << "/cache\nprivate dir = " << d << "/private\n"
         << "pid directory = " << d << "/pid\nncalrpc dir = " << d << "/ncalrpc\n"
         << "binddns dir = " << d << "/binddns\nlog file = " << d << "/log.nmbd\n"
         << "nmbd:socket dir = " << d << "/nmbd\n";  // else /run/samba/nmbd, shared
    conf.close();
    // nmbd writes to /var/log/samba before it reads smb.conf; `ip netns exec` gives it a
    // mount namespace of its own, where a tmpfs keeps that away from the machine's folder.
    const pid_t pid =
        Spawn({"ip", "netns", "exec", host.ns, "sh", "-c",
               "mount -t tmpfs zelvarin-lab /var/log/samba 2>/dev/null; "
               "exec nmbd -F --no-process-group --debug-stdout -l \"$0\" -s \"$0/smb.conf\"",
               d},
              -1);
    if (pid < 0) return ErrnoText("fork");
    host.processes.push_back(pid);
    // nmbd lists its names only once it has registered them.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        const auto reply = QueryNodeStatus(wanted.octet, 200);
        if (reply && HasName(*reply, wanted.nmbdName)) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "nmbd in " + host.ns + " did not answer within 20 s";
}

// Each host's processes all get SIGTERM first and are then reaped with 3 s each before SIGKILL.
// After that its namespace and folder are removed.
Lab::~Lab() {
    for (Host& host : hosts_) {
        for (pid_t pid : host.processes) ::kill(pid, SIGTERM);
        for (pid_t pid : host.processes) Reap(pid, 3000);
        if (!host.ns.empty()) Run({"ip", "netns", "del", host.ns});
        if (!host.tempDir.empty()) Run({"rm", "-rf", host.tempDir});
    }
    // The next lab in this process must not inherit what the kernel learnt about this one.
    Run({"ip", "neigh", "flush", "dev", kBridge});
}

// Sends an empty datagram to port 9. A host with no listener answers port-unreachable, which the
// connected socket reports as ECONNREFUSED. A host that drops UDP stays silent, so the result is
// false after the timeout.
bool UdpRefused(int octet, int timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    ::inet_aton(HostAddress(octet).c_str(), &to.sin_addr);
    bool refused = false;
    // Connected, so the ICMP error comes back to this socket as ECONNREFUSED.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, "", 0, 0) == 0) {
        // poll also reports the pending error without POLLIN being set, and the non-blocking recv
        // then returns it.
        pollfd p{fd, POLLIN, 0};
        char byte;
        refused = ::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 &&
                  errno == ECONNREFUSED;
    }
    ::close(fd);
    return refused;
}

// Returns the first datagram that arrives, trimmed to its length. A socket or send failure, a
// timeout or an empty read gives nullopt.
std::optional<std::vector<std::uint8_t>> QueryNodeStatus(int octet, int timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(137);
    ::inet_aton(HostAddress(octet).c_str(), &to.sin_addr);
    const auto request = NodeStatusRequest();
    std::optional<std::vector<std::uint8_t>> reply;
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) == ssize_t(request.size())) {
        pollfd p{fd, POLLIN, 0};
        // 2048 bytes fit a reply with over a hundred name entries.
        std::vector<std::uint8_t> buf(2048);
        if (::poll(&p, 1, timeoutMs) == 1) {
            const ssize_t got = ::recv(fd, buf.data(), buf.size(), 0);
            if (got > 0) {
                buf.resize(std::size_t(got));
                reply = buf;
            }
        }
    }
    ::close(fd);
    return reply;
}

}  // namespace zelvarin::netlab
