// Pings in the isolated lab network, over both kinds of ICMP socket and through the
// raw-socket helper.
#include "core/scan/echo_netraw.h"
#include "core/scan/echo_socket.h"
#include "core/scan/ping.h"
#include "netlab/netlab.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

using namespace zelvarin;

namespace {

// Three lab hosts that each answer echo requests their own way, and a lab address that no host
// holds.
constexpr int kKernelHost = 30;
constexpr int kWrongOnlyHost = 31;
constexpr int kWrongThenRightHost = 32;
const char* const kNobody = "10.77.0.99";

// The lab namespace's own setting: who may open ICMP datagram sockets.
bool SetPingGroupRange(const char* range) {
    // flush returns the stream, so a failed open or write turns into false. The setting outlasts
    // the test, so each test sets the range it needs.
    std::ofstream f("/proc/sys/net/ipv4/ping_group_range");
    f << range << "\n";
    return bool(f.flush());
}

// Counts the ICMP echo requests that leave through the lab bridge.
class EchoRequestCounter {
  public:
    EchoRequestCounter() {
        // Only a socket for every protocol sees outgoing frames.
        fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
        // Binding to the lab bridge keeps other interfaces out of the count. If the bind fails,
        // the socket is closed and ok() reports false.
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = int(::if_nametoindex("labbr"));
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~EchoRequestCounter() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Echo requests seen since the last call.
    int take() {
        int count = 0;
        std::uint8_t buf[1500];
        // Drains the nonblocking socket: recvfrom fails once no frame is queued, and the
        // 10000-read cap bounds a flood.
        for (int i = 0; i < 10000; ++i) {
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) break;
            // Only IPv4 frames this side sends out are counted; incoming replies are skipped.
            if (from.sll_pkttype != PACKET_OUTGOING || from.sll_protocol != htons(ETH_P_IP))
                continue;
            // A datagram packet socket delivers the frame without its link header, so buf starts
            // at the IP header. Its low nibble times 4 is the header length, 20 bytes for the
            // usual 5, and the ICMP type byte follows it.
            const std::size_t ip = std::size_t(buf[0] & 0x0F) * 4;
            // Byte 9 is the IP protocol, 1 for ICMP, and ICMP type 8 is an echo request. The size
            // checks keep both reads inside the received bytes.
            if (n >= 20 && buf[9] == 1 && std::size_t(n) > ip && buf[ip] == 8) ++count;
        }
        return count;
    }

  private:
    int fd_ = -1;
};

class LabPing : public ::testing::Test {
  protected:
    // This lab holds only the three ping hosts, and SetUp leaves the neighbour table alone.
    static void SetUpTestSuite() {
        skip_ = netlab::EnterLabNamespace();
        if (!skip_.empty()) return;
        lab_ = std::make_unique<netlab::Lab>();
        netlab::HostSpec kernel, wrongOnly, wrongThenRight;
        kernel.octet = kKernelHost;
        wrongOnly.octet = kWrongOnlyHost;
        wrongOnly.echo = netlab::EchoAnswers::WrongOnly;
        wrongThenRight.octet = kWrongThenRightHost;
        wrongThenRight.echo = netlab::EchoAnswers::WrongThenRight;
        for (const auto& wanted : {kernel, wrongOnly, wrongThenRight}) {
            buildError_ = lab_->addHost(wanted);
            if (!buildError_.empty()) return;
        }
    }
    static void TearDownTestSuite() { lab_.reset(); }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << "lab network unavailable: " << skip_;
        ASSERT_EQ(buildError_, "");
    }

    static inline std::string skip_;
    static inline std::string buildError_;
    static inline std::unique_ptr<netlab::Lab> lab_;
};

QString Address(int octet) {
    return QStringLiteral("10.77.0.%1").arg(octet);
}

}  // namespace

TEST_F(LabPing, DatagramSocketWhereAllowedElseRaw) {
    // A range whose low end is above its high end lets no group open ICMP datagram sockets, so
    // that open fails and OpenEchoSocket falls back to a raw socket.
    ASSERT_TRUE(SetPingGroupRange("1\t0"));
    EXPECT_FALSE(EchoSocket::Open(EchoSocketKind::Datagram));
    auto fallback = OpenEchoSocket();
    ASSERT_TRUE(fallback) << "root may open a raw socket";
    EXPECT_EQ(fallback->kind(), EchoSocketKind::Raw);
    EXPECT_TRUE(PingHost(Address(kKernelHost)).ms) << "pinged over the raw socket";

    ASSERT_TRUE(SetPingGroupRange("0\t2147483647"));
    auto preferred = OpenEchoSocket();
    ASSERT_TRUE(preferred);
    EXPECT_EQ(preferred->kind(), EchoSocketKind::Datagram);
}

TEST_F(LabPing, OnlyTheGenuineReplyCountsOnEitherSocket) {
    ASSERT_TRUE(SetPingGroupRange("0\t2147483647"));
    struct Case {
        const char* what;
        QString address;
        bool answers;
    };
    // Each case runs on a fresh transport of each kind: datagram socket, raw socket and the
    // raw-socket helper.
    const Case cases[] = {
        {"the host's kernel answers", Address(kKernelHost), true},
        {"nobody has the address", kNobody, false},
        {"replies with another identifier or sequence number, a broken checksum, an error",
         Address(kWrongOnlyHost), false},
        {"the genuine reply after those", Address(kWrongThenRightHost), true},
    };
    // The pattern is anchored, so an answer must be exactly this text with a whole number of
    // milliseconds. The startsWith check below ties it to the asked address, which the pattern
    // leaves open.
    static const QRegularExpression timeMessage(
        QStringLiteral("^Ping\\[10\\.77\\.0\\.\\d+\\]此IP响应时间\\d+毫秒$"));
    enum Kind { Datagram, Raw, Helper };
    for (const Kind kind : {Datagram, Raw, Helper}) {
        const char* kindName = kind == Raw ? "raw" : kind == Datagram ? "datagram" : "helper";
        for (const Case& c : cases) {
            std::unique_ptr<EchoTransport> transport;
            if (kind == Helper)
                transport = NetrawEchoTransport::Open(QStringLiteral(ZELVARIN_NETRAW));
            else
                transport =
                    EchoSocket::Open(kind == Raw ? EchoSocketKind::Raw : EchoSocketKind::Datagram);
            ASSERT_TRUE(transport) << kindName;
            const PingOutcome outcome = PingHost(c.address, kPingTimeoutMs, transport.get());
            const QString message = PingMessage(c.address, outcome);
            if (c.answers) {
                EXPECT_TRUE(timeMessage.match(message).hasMatch())
                    << kindName << ", " << c.what << ": " << message.toStdString();
                EXPECT_TRUE(message.startsWith(QStringLiteral("Ping[") + c.address + "]"));
            } else {
                EXPECT_EQ(message,
                          QStringLiteral("Ping[") + c.address + QStringLiteral("]此IP超时"))
                    << kindName << ", " << c.what;
            }
        }
    }
}

TEST_F(LabPing, AnOrdinaryUserWithoutDatagramSocketsPingsThroughTheHelper) {
    // Nobody may open an ICMP datagram socket: only the helper can ping for nobody.
    ASSERT_TRUE(SetPingGroupRange("1\t0"));
    // setpriv runs the tool as uid and gid 65534 with no supplementary groups, so no group of
    // root's carries over.
    const QStringList nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    struct Install {
        // Each install gets its own directory. The owner may read, write and enter it, while
        // everyone else may only pass through, which is enough to run a file by its full path.
        QTemporaryDir dir{QStringLiteral("/tmp/zelvarin-ping-XXXXXX")};
        bool ok = false;
        Install(bool helper, bool capability) {
            QFile(dir.path())
                .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                QFile::ExeGroup | QFile::ExeOther);
            ok = QFile::copy(QStringLiteral(ZELVARIN_PING_TOOL), tool());
            if (helper) ok = ok && QFile::copy(QStringLiteral(ZELVARIN_NETRAW), helperPath());
            // Gives the helper copy cap_net_raw as a permitted and effective file capability.
            if (capability)
                ok = ok &&
                     netlab::Run({"setcap", "cap_net_raw+ep", helperPath().toStdString()}) == 0;
        }
        QString tool() const { return dir.filePath("ping_tool"); }
        QString helperPath() const { return dir.filePath("zelvarin-netraw"); }
    };
    // capable has the helper with its capability, incapable has the helper without it, and alone
    // has no helper. The directories are removed when these leave scope.
    const Install capable(true, true), incapable(true, false), alone(false, false);
    ASSERT_TRUE(capable.ok && incapable.ok && alone.ok);
    auto ping = [&](const Install& install, const QString& address) {
        QProcess p;
        p.start(nobody.first(), nobody.mid(1) + QStringList{install.tool(), address});
        // Empty lines are dropped, so a plain answer is exactly one line.
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };

    // The same answers as the raw socket of a root process gives (the table above).
    const QString timeout = QStringLiteral("]此IP超时");
    // Through the capable helper, these two answer while the wrong-only host and the empty address
    // time out.
    for (int octet : {kKernelHost, kWrongThenRightHost}) {
        const QStringList out = ping(capable, Address(octet));
        ASSERT_EQ(out.size(), 1) << octet;
        EXPECT_TRUE(out[0].startsWith("Ping[" + Address(octet) + "]此IP响应时间")) << octet;
    }
    for (const QString& silent : {Address(kWrongOnlyHost), QString(kNobody)})
        EXPECT_EQ(ping(capable, silent), QStringList{"Ping[" + silent + timeout});

    // Without the helper, or without its capability: a timeout, and why (a text of its own
    // lines after the message).
    const QStringList missing = ping(alone, Address(kKernelHost));
    // The second line names the helper path the tool looked for, which is the install's own
    // directory.
    ASSERT_GE(missing.size(), 2);
    EXPECT_EQ(missing[0], "Ping[" + Address(kKernelHost) + timeout);
    EXPECT_TRUE(missing[1].contains("找不到辅助程序" + alone.helperPath()))
        << missing[1].toStdString();
    const QStringList lacking = ping(incapable, Address(kKernelHost));
    ASSERT_GE(lacking.size(), 2);
    EXPECT_EQ(lacking[0], "Ping[" + Address(kKernelHost) + timeout);
    EXPECT_TRUE(lacking[1].contains("辅助程序" + incapable.helperPath() +
                                    "没有发送原始ICMP包的权限(CAP_NET_RAW)"))
        << lacking[1].toStdString();
}

TEST_F(LabPing, ATextThatIsNoDottedQuadSendsNothing) {
    EchoRequestCounter counter;
    ASSERT_TRUE(counter.ok());
    // Both the datagram path and the raw fallback must refuse these texts.
    for (const char* range : {"0\t2147483647", "1\t0"}) {
        ASSERT_TRUE(SetPingGroupRange(range));
        // Drains frames left from earlier pings so the count starts at zero.
        counter.take();
        // A leading zero, a plus sign, only three parts and a trailing space: none of them is four
        // plain decimal parts.
        for (const char* text : {"10.77.0.030", "10.77.0.+30", "10.77.0", "10.77.0.30 "}) {
            const PingOutcome outcome = PingHost(QString::fromUtf8(text));
            EXPECT_EQ(
                PingMessage(QString::fromUtf8(text), outcome),
                QStringLiteral("Ping[") + QString::fromUtf8(text) + QStringLiteral("]此IP超时"));
        }
        EXPECT_EQ(counter.take(), 0) << range;
        // The counter does see a ping that is sent.
        EXPECT_TRUE(PingHost(Address(kKernelHost)).ms) << range;
        // One request for one ping to an answering host shows that the counter would catch a
        // request that was sent.
        EXPECT_EQ(counter.take(), 1) << range;
    }
}
