// The helper as a running process in the lab network: what it keeps of what its starter
// hands it, how it answers and refuses, and how it starts without its capability.
#include "netlab/netlab.h"
#include "netraw/arp_frame.h"
#include "netraw/arp_turn.h"
#include "netraw/netraw_protocol.h"
#include "netraw/netraw_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#ifndef ZELVARIN_NETRAW
#error "ZELVARIN_NETRAW must name the helper executable"
#endif

using namespace zelvarin;
using namespace zelvarin::netraw;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
constexpr uid_t kNobody = 65534;
// The descriptor the starter leaves open (without close-on-exec) for the helper to close.
constexpr int kStrayFd = 9;

Ipv4 Ip(const char* text) {
    return inet_addr(text);
}

struct StartAs {
    std::string path = ZELVARIN_NETRAW;
    std::vector<std::string> args = {"arp"};
    bool nobody = false;
    bool noNewPrivs = false;
    // Nobody's groups: the ARP lock's makes nobody a member, as the users of the helper are.
    std::vector<gid_t> groups = {};
    // Done in the child before it becomes nobody (a mount namespace of its own); false ends it.
    std::function<bool()> prepare = {};
};

std::vector<gid_t> LockGroup() {
    return {netlab::FolderGroup(kArpLockPath)};
}

// A helper started the careless way: with the starter's environment (and a variable a Qt
// program would honour), a stray open descriptor, as root or as nobody.
class Helper {
  public:
    explicit Helper(const StartAs& how) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) Child(how, pair[1]);
        ::close(pair[1]);
        fd_ = pair[0];
    }
    ~Helper() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) exitStatus(2000);
    }
    pid_t pid() const { return pid_; }

    void send(const Bytes& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    void send(const Request& r) {
        Bytes b;
        Append(b, r);
        send(b);
    }
    // The next record, or nullopt after `waitMs` or at the end of the output.
    std::optional<Response> next(int waitMs = 2000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto r = ReadResponse(in_.data(), in_.size());
            if (r.status == ReadStatus::Record || r.status == ReadStatus::Unknown) {
                in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(r.consumed));
                if (r.value) return r.value;
                continue;
            }
            if (r.status == ReadStatus::Junk) return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || ended_) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            std::uint8_t chunk[512];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                ended_ = true;
                continue;
            }
            in_.insert(in_.end(), chunk, chunk + got);
        }
    }
    // Whether the helper closed its output within `waitMs`, having said nothing more.
    bool endsWithin(int waitMs) {
        const auto r = next(waitMs);
        return !r && ended_;
    }
    // The exit status once it ended (killed after `waitMs`), -1 when killed.
    int exitStatus(int waitMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    [[noreturn]] static void Child(const StartAs& how, int channel) {
        ::dup2(channel, STDIN_FILENO);
        ::dup2(channel, STDOUT_FILENO);
        const int stray = ::open("/proc/self/status", O_RDONLY);
        ::dup2(stray, kStrayFd);
        if (how.prepare && !how.prepare()) ::_exit(122);
        if (how.nobody) {
            if (::setgroups(how.groups.size(), how.groups.data()) != 0 ||
                ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0)
                ::_exit(120);
        }
        if (how.noNewPrivs && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(121);
        std::vector<char*> argv = {const_cast<char*>(how.path.c_str())};
        for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        char plugins[] = "QT_PLUGIN_PATH=/tmp/someone-elses-plugins";
        char home[] = "HOME=/tmp";
        char* envp[] = {plugins, home, nullptr};
        ::execve(how.path.c_str(), argv.data(), envp);
        ::_exit(127);
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    Bytes in_;
    bool ended_ = false;
};

// Lines "Name:\tvalue" of /proc/<pid>/status.
std::map<std::string, std::string> Status(pid_t pid) {
    std::map<std::string, std::string> fields;
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = line.find_first_not_of(" \t", colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

// Where each open descriptor of `pid` leads.
std::map<int, std::string> Descriptors(pid_t pid) {
    std::map<int, std::string> fds;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        fds[std::stoi(e.path().filename())] = std::filesystem::read_symlink(e.path());
    return fds;
}

std::string Environment(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/environ");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs `what` in a child as nobody with `groups`; its result, or -1 when the child could not
// become nobody.
int AsNobody(const std::vector<gid_t>& groups, const std::function<int()>& what) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 ||
            ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(255);
        ::_exit(what());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// Whether nobody, the helper's own user, may look into its descriptors (and so reach its raw
// socket through /proc or pidfd_getfd).
bool NobodyCanSeeDescriptorsOf(pid_t pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    return AsNobody({}, [&] { return ::access(fds.c_str(), R_OK | X_OK) == 0 ? 0 : 1; }) == 0;
}

// For a child about to start a helper: a mount namespace of its own with an empty ARP lock
// folder, root's and the lock group's, as at boot before the package's tmpfiles.d entry ran.
bool FreshLockFolder() {
    const std::string file = kArpLockPath;
    const std::string folder = file.substr(0, file.rfind('/'));
    const gid_t group = netlab::FolderGroup(file);
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("zelvarin-test", folder.c_str(), "tmpfs", 0, "mode=0750") == 0 &&
           ::chown(folder.c_str(), 0, group) == 0;
}

// The lock as the package's entry makes it (root:group 0640), but owned by `owner`.
bool MakeLock(uid_t owner) {
    const int fd = ::open(kArpLockPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    const bool made = fd >= 0 && ::fchown(fd, owner, netlab::FolderGroup(kArpLockPath)) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

// Every file system read-only but /proc, /sys and /dev, as systemd's ProtectSystem=strict
// leaves a service's; /run/lock as empty as after a boot.
bool ReadOnlyLikeProtectSystemStrict() {
    if (::mount("zelvarin-boot", "/run/lock", "tmpfs", 0, "mode=1777") != 0) return false;
    std::ifstream info("/proc/self/mountinfo");
    std::vector<std::string> points;
    for (std::string line; std::getline(info, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        // Blanks and the like stand octal-escaped there; none of ours has them.
        if (point.find('\\') == std::string::npos) points.push_back(point);
    }
    for (const std::string& point : points) {
        if (point.rfind("/proc", 0) == 0 || point.rfind("/sys", 0) == 0 ||
            point.rfind("/dev", 0) == 0)
            continue;
        struct statvfs now {};
        if (::statvfs(point.c_str(), &now) != 0) continue;  // hidden by a later mount
        // A remount keeps only the flags it names: name those in force, which a mount
        // namespace of a user namespace may not clear anyway.
        unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
        for (const auto& [st, ms] : {std::pair{ST_NOSUID, MS_NOSUID},
                                     {ST_NODEV, MS_NODEV},
                                     {ST_NOEXEC, MS_NOEXEC},
                                     {ST_NOATIME, MS_NOATIME},
                                     {ST_NODIRATIME, MS_NODIRATIME},
                                     {ST_RELATIME, MS_RELATIME}})
            if (now.f_flag & st) flags |= ms;
        if (::mount(nullptr, point.c_str(), nullptr, flags, nullptr) != 0) return false;
    }
    return true;
}

// A copy of the helper in a folder anyone may enter, with or without its capability.
class HelperCopy {
  public:
    explicit HelperCopy(bool capability) {
        char dir[] = "/tmp/zelvarin-netraw-test-XXXXXX";
        if (!::mkdtemp(dir)) return;
        dir_ = dir;
        ::chmod(dir, 0755);
        path_ = dir_ + "/zelvarin-netraw";
        std::filesystem::copy_file(ZELVARIN_NETRAW, path_);
        ::chmod(path_.c_str(), 0755);
        ok_ = !capability || netlab::Run({"setcap", "cap_net_raw+ep", path_}) == 0;
    }
    ~HelperCopy() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

  private:
    std::string dir_;
    std::string path_;
    bool ok_ = false;
};

class NetrawHelper : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        skip_ = netlab::EnterLabNamespace();
        if (!skip_.empty()) return;
        lab_ = std::make_unique<netlab::Lab>();
        for (int octet : {5, 6}) {
            netlab::HostSpec host;
            host.octet = octet;
            buildError_ = lab_->addHost(host);
            if (!buildError_.empty()) return;
        }
    }
    static void TearDownTestSuite() { lab_.reset(); }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << "lab network unavailable: " << skip_;
        ASSERT_EQ(buildError_, "");
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
    }

    static inline std::string skip_;
    static inline std::string buildError_;
    static inline std::unique_ptr<netlab::Lab> lab_;
};

}  // namespace

TEST_F(NetrawHelper, KeepsNothingOfItsStarterAndNoCapability) {
    for (const char* service : {"arp", "echo"}) {
        Helper h({ZELVARIN_NETRAW, {service}});
        const auto hello = h.next();
        ASSERT_TRUE(hello) << service;
        EXPECT_EQ(std::get<Hello>(*hello), Hello{}) << service;

        const std::string environment = Environment(h.pid());
        EXPECT_EQ(environment.find_first_not_of('\0'), std::string::npos)
            << service << ": " << environment;
        const auto status = Status(h.pid());
        for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
            EXPECT_EQ(status.at(set), "0000000000000000") << service << " " << set;
        EXPECT_EQ(status.at("NoNewPrivs"), "1") << service;

        // Its channel on 0 and 1, /dev/null on 2, for ARP the host's ARP lock, its own raw
        // socket; nothing else.
        const bool arp = std::strcmp(service, "arp") == 0;
        const auto fds = Descriptors(h.pid());
        ASSERT_EQ(fds.size(), arp ? 5u : 4u) << service;
        if (arp) {
            EXPECT_EQ(fds.at(3), kArpLockPath);
        }
        EXPECT_EQ(fds.at(0), fds.at(1));
        EXPECT_EQ(fds.at(0).rfind("socket:", 0), 0u);
        EXPECT_EQ(fds.at(2), "/dev/null");
        EXPECT_EQ(fds.count(kStrayFd), 0u);
        const auto own = fds.rbegin();
        EXPECT_EQ(own->second.rfind("socket:", 0), 0u);
        EXPECT_NE(own->second, fds.at(0));
    }
}

TEST_F(NetrawHelper, AnswersInOrderRefusesWhatItMustNotAndReportsOnlyItsOwnReplies) {
    Helper h({});
    ASSERT_TRUE(h.next());
    // The kernel asks 10.77.0.6 itself; that host's reply is no answer to the helper.
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = Ip("10.77.0.6");
    ::sendto(udp, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(udp);

    Bytes requests;
    Append(requests, ArpRequest{Ip("10.77.0.5")});
    for (std::uint8_t b : {0x07, 2, 0xAA, 0xBB}) requests.push_back(b);  // an unknown request
    Append(requests, ArpRequest{Ip("10.77.1.5")});
    Append(requests, EchoRequest{Ip("10.77.0.5"), 1, 1, 500});
    Append(requests, ArpRequest{Ip("10.77.0.1")});
    Append(requests, ArpRequest{Ip("10.77.0.255")});
    const auto sentAt = Clock::now();
    h.send(requests);

    const std::vector<Response> answers = {
        ArpAsked{Ip("10.77.0.5"), Verdict::Done},
        Refused{0x07, Verdict::UnknownRequest},
        ArpAsked{Ip("10.77.1.5"), Verdict::NotConnected},
        EchoResult{Ip("10.77.0.5"), 1, 1, Verdict::WrongService, 0},
        ArpAsked{Ip("10.77.0.1"), Verdict::NotConnected},
        ArpAsked{Ip("10.77.0.255"), Verdict::NotConnected},
    };
    std::vector<ArpReply> replies;
    std::vector<Response> got;
    while (const auto r = h.next(300)) {
        if (const auto* reply = std::get_if<ArpReply>(&*r))
            replies.push_back(*reply);
        else
            got.push_back(*r);
    }
    EXPECT_EQ(got, answers);
    ASSERT_EQ(replies.size(), 1u) << "one reply, from the host asked for";
    EXPECT_EQ(replies[0].sender, Ip("10.77.0.5"));
    EXPECT_EQ(replies[0].mac, netlab::Lab::DefaultMac(5));
    const auto arrival = Clock::time_point(std::chrono::nanoseconds(replies[0].arrivalNs));
    EXPECT_GE(arrival, sentAt);
    EXPECT_LE(arrival, Clock::now());

    // Junk: refused, and the helper ends, as it can no longer find the next record.
    h.send(Bytes{0x01, 0xFF, 0x00});
    const auto refused = h.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::get<Refused>(*refused), (Refused{0x01, Verdict::Junk}));
    EXPECT_TRUE(h.endsWithin(2000));
    EXPECT_EQ(h.exitStatus(2000), 3);
}

TEST_F(NetrawHelper, StartsOnlyWithItsCapabilityAndSaysWhyNot) {
    if (!netlab::MayBecomeNobody()) GTEST_SKIP() << "becoming nobody needs real root";
    HelperCopy without(false);
    HelperCopy with(true);
    if (!with.ok()) GTEST_SKIP() << "setcap does not work here";
    struct Case {
        const char* what;
        StartAs how;
        HelloState state;
        std::uint16_t error;
    };
    const Case cases[] = {
        {"nobody, the file's capability",
         {with.path(), {"arp"}, true, false, LockGroup()},
         HelloState::Ready,
         0},
        {"nobody, echo", {with.path(), {"echo"}, true, false}, HelloState::Ready, 0},
        {"nobody, a copy without capability",
         {without.path(), {"arp"}, true, false, LockGroup()},
         HelloState::NoCapability,
         EPERM},
        {"nobody under no_new_privs",
         {with.path(), {"echo"}, true, true},
         HelloState::NoNewPrivs,
         EPERM},
        {"no service named", {with.path(), {}, true, false}, HelloState::Failed, EINVAL},
        {"an unknown service", {with.path(), {"sniff"}, true, false}, HelloState::Failed, EINVAL},
        {"two services", {with.path(), {"arp", "echo"}, true, false}, HelloState::Failed, EINVAL},
    };
    for (const Case& c : cases) {
        Helper h(c.how);
        const auto hello = h.next();
        ASSERT_TRUE(hello) << c.what;
        EXPECT_EQ(std::get<Hello>(*hello), (Hello{kProtocolVersion, c.state, c.error})) << c.what;
        if (c.state != HelloState::Ready) {
            EXPECT_TRUE(h.endsWithin(2000)) << c.what;
            EXPECT_EQ(h.exitStatus(2000), 1) << c.what;
        } else {
            const auto status = Status(h.pid());
            EXPECT_EQ(status.at("CapEff"), "0000000000000000") << c.what;
            EXPECT_EQ(status.at("CapPrm"), "0000000000000000") << c.what;
            EXPECT_FALSE(NobodyCanSeeDescriptorsOf(h.pid())) << c.what;
        }
    }
}

namespace {

// Counts the ARP requests for one address that leave the scanner's side of the lab, from
// construction until stop().
class ArpRequestCounter {
  public:
    explicit ArpRequestCounter(Ipv4 target) : target_(target) {
        // ETH_P_ALL: only such sockets see the frames this host sends.
        fd_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = int(::if_nametoindex("labbr"));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return;
        reader_ = std::thread([this] { read(); });
    }
    ~ArpRequestCounter() { stop(); }
    bool ok() const { return reader_.joinable(); }
    int stop() {
        stopping_ = true;
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return count_;
    }

  private:
    void read() {
        std::uint8_t frame[128];
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t got = ::recv(fd_, frame, sizeof frame, MSG_DONTWAIT);
            // Ethernet (type at 12) + ARP: operation at 20, target address at 38.
            if (got < 42 || frame[12] != 0x08 || frame[13] != 0x06 || frame[20] != 0 ||
                frame[21] != 1)
                continue;
            Ipv4 target;
            std::memcpy(&target, frame + 38, 4);
            if (target == target_) ++count_;
        }
    }

    Ipv4 target_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> count_{0};
    std::thread reader_;
};

}  // namespace

// Helpers started together, each asking as fast as it can: the segment sees no more frames
// than one helper's burst and rate allow, however many run.
TEST_F(NetrawHelper, HelpersStartedTogetherShareOneBudget) {
    constexpr int kHelpers = 4;
    constexpr auto kAsking = std::chrono::seconds(2);
    std::vector<std::unique_ptr<Helper>> helpers;
    for (int i = 0; i < kHelpers; ++i) {
        helpers.push_back(std::make_unique<Helper>(StartAs{}));
        const auto hello = helpers.back()->next();
        ASSERT_TRUE(hello && std::get<Hello>(*hello) == Hello{}) << i;
    }
    ArpRequestCounter counter(Ip("10.77.0.5"));
    ASSERT_TRUE(counter.ok());
    std::atomic<int> done{0};
    const auto start = Clock::now();
    const auto end = start + kAsking;
    std::vector<std::thread> askers;
    for (auto& helper : helpers) {
        askers.emplace_back([&, h = helper.get()] {
            while (Clock::now() < end) {
                h->send(ArpRequest{Ip("10.77.0.5")});
                for (;;) {
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
                    const auto r = h->next(int(std::max<long long>(left, 1)));
                    if (!r || Clock::now() >= end) return;
                    if (const auto* asked = std::get_if<ArpAsked>(&*r)) {
                        if (asked->verdict == Verdict::Done) ++done;
                        break;
                    }
                }
            }
        });
    }
    for (auto& t : askers) t.join();
    // Frames still on their way out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int frames = counter.stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    helpers.clear();

    const double oneHelper = kArpBurst + kArpPerSecond * seconds;
    EXPECT_LE(frames, oneHelper) << "frames in " << seconds << " s";
    EXPECT_LE(done, oneHelper);
    // They did ask, at about the rate of one.
    EXPECT_GE(frames, kArpPerSecond * std::chrono::duration<double>(kAsking).count() / 2)
        << done << " asked";
}

// A helper that gets no turn at the host's budget, as another keeps it, refuses the request
// once it has waited long enough, and sends at once when the turn is free.
TEST_F(NetrawHelper, AHelperThatGetsNoTurnSaysSo) {
    Hello refusal;
    const int lock = OpenArpLock(refusal);
    ASSERT_GE(lock, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    Helper h({});
    ASSERT_TRUE(h.next());
    const auto asked = Clock::now();
    h.send(ArpRequest{Ip("10.77.0.5")});
    const auto refused = h.next(int(std::chrono::milliseconds(kTurnWait).count()) + 2000);
    const auto waited = Clock::now() - asked;
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::get<ArpAsked>(*refused), (ArpAsked{Ip("10.77.0.5"), Verdict::Busy}));
    EXPECT_GE(waited, kTurnWait);

    ::flock(lock, LOCK_UN);
    ::close(lock);
    h.send(ArpRequest{Ip("10.77.0.5")});
    const auto sent = h.next(1000);
    ASSERT_TRUE(sent);
    EXPECT_EQ(std::get<ArpAsked>(*sent), (ArpAsked{Ip("10.77.0.5"), Verdict::Done}));
}

// The helper only opens the host's ARP lock, never makes it, and refuses one that is missing or
// not root's regular file, saying which. Reading is all it needs: with every file system
// read-only and /run/lock empty, as a sensor's ProtectSystem=strict leaves them after a boot,
// it says hello and gets its turn.
TEST_F(NetrawHelper, OnlyOpensTheArpLockAndSaysWhatIsWrongWithIt) {
    const bool nobody = netlab::MayBecomeNobody();
    HelperCopy capable(true);
    ASSERT_TRUE(!nobody || capable.ok());
    struct Case {
        const char* what;
        std::function<bool()> prepare;
        bool asNobody;
        std::vector<gid_t> groups;
        HelloState state;
        int error;
    };
    std::vector<Case> cases = {
        {"no lock, as after a boot without the package's entry",
         FreshLockFolder,
         false,
         {},
         HelloState::LockMissing,
         ENOENT},
        {"a symbolic link in its place",
         [] { return FreshLockFolder() && ::symlink("/etc/hostname", kArpLockPath) == 0; },
         false,
         {},
         HelloState::LockWrong,
         ELOOP},
        {"every file system read-only, the lock made at boot",
         [] { return FreshLockFolder() && MakeLock(0) && ReadOnlyLikeProtectSystemStrict(); },
         nobody, LockGroup(), HelloState::Ready, 0},
    };
    if (nobody) {
        cases.push_back({"another user's file",
                         [] { return FreshLockFolder() && MakeLock(kNobody); },
                         false,
                         {},
                         HelloState::LockWrong,
                         0});
        cases.push_back({"nobody outside the lock's group",
                         {},
                         true,
                         {},
                         HelloState::LockNotPermitted,
                         EACCES});
    }
    for (const Case& c : cases) {
        Helper h({c.asNobody ? capable.path() : ZELVARIN_NETRAW,
                  {"arp"},
                  c.asNobody,
                  false,
                  c.groups,
                  c.prepare});
        const auto hello = h.next();
        ASSERT_TRUE(hello) << c.what;
        EXPECT_EQ(std::get<Hello>(*hello),
                  (Hello{kProtocolVersion, c.state, std::uint16_t(c.error)}))
            << c.what;
        if (c.state != HelloState::Ready) {
            EXPECT_EQ(h.exitStatus(2000), 1) << c.what;
            continue;
        }
        h.send(ArpRequest{Ip("10.77.0.5")});
        const auto sent = h.next(1000);
        ASSERT_TRUE(sent) << c.what;
        EXPECT_EQ(std::get<ArpAsked>(*sent), (ArpAsked{Ip("10.77.0.5"), Verdict::Done})) << c.what;
    }
}

// Nobody outside the lock's group can open the host's ARP lock, let alone hold it and keep
// every helper on the host from its turn (which would send every ARP scan to the neighbour
// table, blind to IP conflicts). A member takes turns but can neither replace nor remove it.
TEST_F(NetrawHelper, OnlyTheLockGroupCanHoldUpTheTurns) {
    if (!netlab::MayBecomeNobody()) GTEST_SKIP() << "becoming nobody needs real root";
    // What anyone could do with the lock before: open it, or make it, and hold it.
    netlab::LockHolder outsider(kArpLockPath, kNobody, {});
    EXPECT_FALSE(outsider.held()) << "an outsider holds the host's ARP lock";

    Helper h({});
    ASSERT_TRUE(h.next());
    h.send(ArpRequest{Ip("10.77.0.5")});
    const auto sent = h.next(2000);
    ASSERT_TRUE(sent) << "no turn within 2 s";
    EXPECT_EQ(std::get<ArpAsked>(*sent), (ArpAsked{Ip("10.77.0.5"), Verdict::Done}));

    // A member: read, yes; write, replace or remove, no.
    const std::string other = std::string(kArpLockPath) + ".other";
    EXPECT_EQ(AsNobody(LockGroup(),
                       [&] {
                           const int fd = ::open(kArpLockPath, O_RDONLY | O_CLOEXEC);
                           if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
                           if (::open(kArpLockPath, O_WRONLY | O_CLOEXEC) >= 0) return 2;
                           if (::unlink(kArpLockPath) == 0) return 3;
                           if (::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644) >= 0)
                               return 4;
                           return 0;
                       }),
              0);
}
