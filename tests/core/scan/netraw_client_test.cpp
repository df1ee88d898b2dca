// The program's side of the raw-socket helper: where it looks for it, how it reads a helper
// that is missing, lacks its capability, breaks off or talks nonsense, and what the user is
// told then.
#include "core/scan/arp_netraw.h"
#include "core/scan/echo_netraw.h"
#include "core/scan/netraw_channel.h"
#include "core/scan/ping.h"
#include "core/scan/raw_access.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

namespace {

// A helper stand-in: a shell script that says `hello` (octal escapes for printf) and then
// does `then`.
QString FakeHelper(const QTemporaryDir& dir, const QString& name, const char* hello,
                   const char* then = "") {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("#!/bin/sh\nprintf '") + hello + "'\n" + then + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

const char* const kReady = "\\201\\004\\001\\000\\000\\000";

}  // namespace

TEST(NetrawClient, TheHelperIsLookedForBesideTheProgramOnly) {
    EXPECT_EQ(NetrawHelperPath(), QCoreApplication::applicationDirPath() + "/zelvarin-netraw");
}

TEST(NetrawClient, AStartThatFailsSaysWhatIsWrong) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("not-executable"));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    struct Case {
        const char* what;
        QString path;
        RawAccessKind kind;
    };
    const Case cases[] = {
        {"ready", FakeHelper(dir, "ready", kReady, "exec /usr/bin/head -c 1"),
         RawAccessKind::Helper},
        {"no file", dir.filePath("zelvarin-netraw"), RawAccessKind::HelperMissing},
        {"no path at all", QString(), RawAccessKind::HelperMissing},
        {"a relative path", QStringLiteral("zelvarin-netraw"), RawAccessKind::HelperMissing},
        {"a folder", dir.path(), RawAccessKind::HelperMissing},
        {"a file that is not executable", plain.fileName(), RawAccessKind::HelperMissing},
        {"no capability", FakeHelper(dir, "nocap", "\\201\\004\\001\\001\\000\\001"),
         RawAccessKind::HelperNoCapability},
        {"no_new_privs", FakeHelper(dir, "nnp", "\\201\\004\\001\\002\\000\\001"),
         RawAccessKind::HelperNoNewPrivs},
        {"failed with its own reason", FakeHelper(dir, "failed", "\\201\\004\\001\\003\\000\\026"),
         RawAccessKind::HelperFailed},
        {"another protocol version",
         FakeHelper(dir, "v2", "\\201\\004\\002\\000\\000\\000", "exec /usr/bin/head -c 1"),
         RawAccessKind::HelperFailed},
        {"junk instead of a hello", FakeHelper(dir, "junk", "\\201\\377"),
         RawAccessKind::HelperFailed},
        {"another record first", FakeHelper(dir, "other", "\\217\\002\\001\\003"),
         RawAccessKind::HelperFailed},
        {"ends without a word", FakeHelper(dir, "silent", ""), RawAccessKind::HelperFailed},
    };
    for (const Case& c : cases) {
        RawAccessKind kind = RawAccessKind::Direct;
        const auto channel = NetrawChannel::Start(c.path, NetrawService::Arp, &kind);
        EXPECT_EQ(int(kind), int(c.kind)) << c.what;
        EXPECT_EQ(bool(channel), c.kind == RawAccessKind::Helper) << c.what;
    }
}

TEST(NetrawClient, AHelperThatBreaksOffHandsOverToTheKernel) {
    QTemporaryDir dir;
    // Ready, then gone once the first request arrives.
    const QString dies = FakeHelper(dir, "dies", kReady, "exec /usr/bin/head -c 1");
    RawAccess access;
    auto arp = NetrawArpTransport::Open(dies, &access);
    ASSERT_TRUE(arp);
    EXPECT_EQ(access.kind, RawAccessKind::Helper);
    EXPECT_EQ(access.helperPath, dies);
    EXPECT_FALSE(arp->failedOver());
    // Nothing routes to the lab here, so the kernel cannot ask for it either.
    EXPECT_FALSE(arp->solicit(inet_addr("10.77.0.5")));
    EXPECT_TRUE(arp->failedOver());
    arp->collect(0, [](quint32, const MacBytes&) { ADD_FAILURE() << "nothing was learnt"; });

    auto echo = NetrawEchoTransport::Open(dies);
    ASSERT_TRUE(echo);
    EXPECT_FALSE(echo->echo(inet_addr("10.77.0.5"), 1, 1, 500));

    // Answers the first request (12 bytes) with junk, and lingers.
    const QString babbles =
        FakeHelper(dir, "babbles", kReady,
                   "/usr/bin/head -c 12 >/dev/null; printf '\\204\\377'; exec /usr/bin/sleep 5");
    echo = NetrawEchoTransport::Open(babbles);
    ASSERT_TRUE(echo);
    EXPECT_FALSE(echo->echo(inet_addr("10.77.0.5"), 1, 1, 500));
}

TEST(NetrawClient, AHelperWaitingForItsTurnIsWaitedForUntilItGivesUp) {
    QTemporaryDir dir;
    // Each reads the request for 10.77.0.5 and answers it after a while, then lingers.
    struct Case {
        const char* what;
        const char* name;
        const char* then;
        bool failsOver;
    };
    const Case cases[] = {
        {"sent in its turn, seconds later", "waits",
         "/usr/bin/head -c 6 >/dev/null; sleep 3; printf '\\202\\005\\012\\115\\000\\005\\000'; "
         "exec /usr/bin/sleep 5",
         false},
        {"no turn: busy", "busy",
         "/usr/bin/head -c 6 >/dev/null; printf '\\202\\005\\012\\115\\000\\005\\012'; "
         "exec /usr/bin/sleep 5",
         true},
    };
    for (const Case& c : cases) {
        auto arp = NetrawArpTransport::Open(FakeHelper(dir, c.name, kReady, c.then));
        ASSERT_TRUE(arp) << c.what;
        arp->solicit(inet_addr("10.77.0.5"));
        EXPECT_EQ(arp->failedOver(), c.failsOver) << c.what;
    }
}

TEST(NetrawClient, ArpFallbackTextSaysWhatIsMissing) {
    const QString path = QStringLiteral("/opt/zelvarin/zelvarin-netraw");
    const QString head = QStringLiteral("本程序没有发送原始ARP包的权限(CAP_NET_RAW)，");
    const QString fallback = QStringLiteral(
        "，ARP方式改由系统解析地址，速度较慢；刚离线的主机在约一分钟内仍可能显示为有响应。");
    struct Case {
        RawAccessKind kind;
        QString text;
    };
    const Case cases[] = {
        {RawAccessKind::Direct, ""},
        {RawAccessKind::Helper, ""},
        {RawAccessKind::HelperMissing,
         head + "本程序所在的文件夹中也找不到辅助程序/opt/zelvarin/zelvarin-netraw" + fallback +
             "\r\n请把zelvarin-netraw安装在本程序所在的文件夹中，并由管理员执行: setcap "
             "cap_net_raw+ep /opt/zelvarin/zelvarin-netraw"},
        {RawAccessKind::HelperNoCapability,
         head + "辅助程序/opt/zelvarin/zelvarin-netraw也没有这一权限" + fallback +
             "\r\n可由管理员执行: setcap cap_net_raw+ep /opt/zelvarin/zelvarin-netraw"},
        {RawAccessKind::HelperNoNewPrivs,
         head + "辅助程序/opt/zelvarin/zelvarin-netraw在no_new_privs限制下得不到这一权限" +
             fallback},
        {RawAccessKind::HelperFailed,
         head + "辅助程序/opt/zelvarin/zelvarin-netraw无法运行" + fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(ArpFallbackText({c.kind, path}), c.text) << int(c.kind);
}

TEST(NetrawClient, PingUnavailableTextSaysWhatIsMissing) {
    const QString path = QStringLiteral("/opt/zelvarin/zelvarin-netraw");
    const QString head = QStringLiteral(
        "本程序无法发送Ping(ICMP回显请求)：系统不允许本用户使用ICMP数据报套接字"
        "(net.ipv4.ping_group_range)，");
    const QString tail = QStringLiteral(
        "，Ping结果将一律显示为超时。\r\n"
        "可由管理员执行: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
    EXPECT_EQ(PingUnavailableText({RawAccessKind::HelperMissing, path}),
              head + "找不到辅助程序/opt/zelvarin/zelvarin-netraw" + tail);
    EXPECT_EQ(PingUnavailableText({RawAccessKind::HelperNoCapability, path}),
              head + "辅助程序/opt/zelvarin/zelvarin-netraw没有发送原始ICMP包的权限(CAP_NET_RAW)" +
                  tail + "\r\n或: setcap cap_net_raw+ep /opt/zelvarin/zelvarin-netraw");
    EXPECT_EQ(PingUnavailableText({RawAccessKind::HelperFailed, path}),
              head + "辅助程序/opt/zelvarin/zelvarin-netraw无法运行" + tail);
}
