#pragma once

// The isolated test network. The process moves itself into a private network namespace,
// puts a bridge there holding 10.77.0.1/24 (the scanner's side) and adds fake hosts, each
// in a namespace of its own, joined to the bridge by a veth pair with a MAC of its own.
// Hosts answer ARP through their kernel (or, delayed, through the responder), NBSTAT
// through tests/netlab's responder or through Samba's nmbd, pings through their kernel or
// tests/netlab's echo responder. Nothing leaves the namespaces.

#include <sys/types.h>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvarin::netlab {

using Mac = std::array<std::uint8_t, 6>;

struct NetBiosName {
    std::string bytes;  // up to 15 bytes, code page 936 allowed
    std::uint8_t suffix = 0;
    bool group = false;
};

// Who answers a host's pings.
enum class EchoAnswers {
    Kernel,          // the host's kernel, as usual
    WrongOnly,       // tests/netlab's echo responder: only replies and errors that are no answer
    WrongThenRight,  // the same, then the genuine reply
};

struct HostSpec {
    int octet = 0;                    // 10.77.0.<octet>
    std::optional<Mac> mac;           // default 02:77:00:00:00:<octet>
    std::vector<NetBiosName> names;   // empty: no NBSTAT responder
    std::optional<Mac> unitId;        // default: the host's MAC; all zeros as Samba sends
    int replyDelayMs = 0;             // NBSTAT answered this late
    int arpDelayMs = -1;              // >= 0: the kernel stays silent, ARP answered this late
    std::optional<Mac> arpSenderMac;  // with arpDelayMs: the replies name this MAC as sender
    int claimsOctet = 0;              // > 0: also answers ARP for 10.77.0.<claimsOctet>, at once
    std::string nmbdName;             // non-empty: run Samba's nmbd with this NetBIOS name
    std::string nmbdWorkgroup = "LABWG";
    EchoAnswers echo = EchoAnswers::Kernel;
    // Incoming UDP is dropped without a word (an nftables rule in the host), as a desktop's
    // firewall does; the host still answers ARP.
    bool dropsUdp = false;
};

// A host whose NBSTAT answer lists its computer name, then its workgroup.
inline HostSpec NamedHost(int octet, const std::string& name, const std::string& workgroup) {
    HostSpec host;
    host.octet = octet;
    host.names = {{name, 0x00, false}, {workgroup, 0x00, true}};
    return host;
}

inline constexpr const char* kPrefix = "10.77.0.";
inline constexpr int kScannerOctet = 1;

// Moves this process into a private network namespace with a lab bridge. Empty on
// success; otherwise why namespaces cannot be made here (tests skip with that text).
std::string EnterLabNamespace();

class Lab {
  public:
    Lab() = default;
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // Builds one host and waits until its responder (or nmbd) answers. Empty on success.
    // Octet kScannerOctet is the scanner's own address: it may only take NetBIOS names,
    // answered by a responder in the scanner's namespace (unit id all zeros unless given).
    std::string addHost(const HostSpec& wanted);

    // Takes a host off the segment (its interface down: it answers nothing, ARP included)
    // or puts it back. False when the host is unknown or ip(8) failed.
    bool setHostOnline(int octet, bool online);

    static Mac DefaultMac(int octet) { return {0x02, 0x77, 0x00, 0x00, 0x00, std::uint8_t(octet)}; }
    static std::string MacText(const Mac& mac, const char* separator = "-");

  private:
    struct Host {
        std::string ns;
        std::vector<pid_t> processes;
        std::string tempDir;
    };
    std::string startResponder(Host& host, const HostSpec& wanted, const Mac& mac);
    std::string startNmbd(Host& host, const HostSpec& wanted);
    std::string startEchoResponder(Host& host, const HostSpec& wanted);
    std::string startAndAwaitReady(Host& host, const std::vector<std::string>& argv);

    std::vector<Host> hosts_;
};

// Whether nft(8) can be run here (the hosts that drop UDP need it).
bool HaveNftables();

// Whether this process may become nobody: real root, not a root mapped into the user
// namespace of an unprivileged run.
bool MayBecomeNobody();

// A process of user `uid` with `groups` that opens `file` as anyone could a lock in a folder
// of their own (making it when missing) and holds an exclusive flock on it until destroyed.
class LockHolder {
  public:
    LockHolder(const std::string& file, uid_t uid, const std::vector<gid_t>& groups);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Whether it got the lock (within 5 s).
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// The group of the folder holding `file`. For the raw-socket helper's ARP lock that is the
// group whose members may take turns at it (zelvarin; scripts/in-netns.sh uses root's group
// where zelvarin is missing): tests start helpers as nobody in it, as a member would.
gid_t FolderGroup(const std::string& file);

// Runs a command (argv[0] looked up in PATH) and waits at most `timeoutMs`. Exit status,
// or -1 when it could not run or was killed.
int Run(const std::vector<std::string>& argv, int timeoutMs = 10000);

// Whether 10.77.0.<octet> says "port unreachable" to a datagram for its discard port within
// `timeoutMs` (a host that drops UDP says nothing).
bool UdpRefused(int octet, int timeoutMs);

// Asks 10.77.0.<octet> for its node status from the scanner's side; the raw reply.
std::optional<std::vector<std::uint8_t>> QueryNodeStatus(int octet, int timeoutMs);

}  // namespace zelvarin::netlab
