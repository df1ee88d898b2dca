// The program's side of the raw-socket helper: where it looks for it, how it reads a helper
// that is missing, lacks its capability, breaks off or talks nonsense, and what the user is
// told then.
#include "core/install/installed_program.h"
#include "core/scan/arp_netraw.h"
#include "core/scan/echo_netraw.h"
#include "core/scan/netraw_channel.h"
#include "core/scan/ping.h"
#include "core/scan/raw_access.h"
#include "core/scan/scan_walk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // printf receives the hello inside single quotes, so callers pass octal escapes as text. After
    // it comes then, usually an exec of head or sleep that keeps the pipe open or closes it at a
    // chosen moment.
    f.write(QByteArray("#!/bin/sh\nprintf '") + hello + "'\n" + then + "\n");
    f.close();
    // Only the owner may read, write and run the script. AHelperOnlyItsGroupMayRunSaysSo replaces
    // these bits afterwards.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// It starts with the same three escapes as every refusal built below and follows them with zero
// state and errno bytes. The ready case shows that Start accepts this hello.
const char* const kReady = "\\201\\004\\002\\000\\000\\000";

}  // namespace

TEST(NetrawClient, TheHelperIsLookedForBesideTheProgramOnly) {
    // A helper on PATH or named by the environment is never the one started.
    QTemporaryDir decoy;
    FakeHelper(decoy, "zelvarin-netraw", kReady);
    const QByteArray path = qgetenv("PATH");
    // The decoy, which would answer ready, goes both first on PATH and into ZELVARIN_NETRAW.
    // Either kind of lookup would then return its path instead of the one beside the test binary.
    qputenv("PATH", decoy.path().toLocal8Bit() + ':' + path);
    qputenv("ZELVARIN_NETRAW", decoy.filePath("zelvarin-netraw").toLocal8Bit());
    EXPECT_EQ(NetrawHelperPath(), QCoreApplication::applicationDirPath() + "/zelvarin-netraw");
    // EXPECT_EQ does not return on failure, so these restores always run and later tests see the
    // original environment.
    qputenv("PATH", path);
    qunsetenv("ZELVARIN_NETRAW");
}

TEST(NetrawClient, AnInstalledProgramStartsTheInstalledHelperOnly) {
    const QString installed = QStringLiteral("/usr/lib/zelvarin/zelvarin-netraw");
    // The flag picks the path, not the folder. With true the installed path comes back even though
    // /usr/bin is given; with false it is the folder plus the helper name.
    EXPECT_EQ(ChooseNetrawHelperPath("/usr/bin", true, installed), installed);
    EXPECT_EQ(ChooseNetrawHelperPath("/home/u/zelvarin/build/bin", false, installed),
              "/home/u/zelvarin/build/bin/zelvarin-netraw");
    // This test program runs from the build tree, not from the install prefix.
    EXPECT_FALSE(RunsInstalled());
    EXPECT_TRUE(InstalledHelperPath().endsWith("/lib/zelvarin/zelvarin-netraw"));
    EXPECT_TRUE(QFileInfo(InstalledHelperPath()).isAbsolute());
}

TEST(NetrawClient, TheInstalledBinDirIsRecognisedThroughLinks) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("usr/bin");
    // bin is a symbolic link to usr/bin, so the first check passes only if links are resolved
    // before comparing. A trailing slash also matches; the parent folder and an empty path do not.
    QFile::link(dir.filePath("usr/bin"), dir.filePath("bin"));
    EXPECT_TRUE(IsInstalledProgramFolder(dir.filePath("bin"), dir.filePath("usr/bin")));
    EXPECT_TRUE(IsInstalledProgramFolder(dir.filePath("usr/bin/"), dir.filePath("usr/bin")));
    EXPECT_FALSE(IsInstalledProgramFolder(dir.filePath("usr"), dir.filePath("usr/bin")));
    EXPECT_FALSE(IsInstalledProgramFolder(QString(), dir.filePath("usr/bin")));
}

TEST(NetrawClient, AHelperOnlyItsGroupMayRunSaysSo) {
    // The installed helper is root:zelvarin 0750 in a folder everybody may read.
    QTemporaryDir dir;
    // Others may search the folder, so in the root branch user 65534 can reach the file and is
    // refused by the file's own mode.
    QFile(dir.path())
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                        QFile::ExeOther);
    const QString helper = FakeHelper(dir, "zelvarin-netraw", kReady);
    // Only group read and execute remain. The owner loses its bits too, so even the user who
    // created the file is outside the permitted group.
    QFile(helper).setPermissions(QFile::ReadGroup | QFile::ExeGroup);
    auto startKind = [&] {
        RawAccess access;
        NetrawChannel::Start(helper, NetrawService::Arp, &access);
        return int(access.kind);
    };
    int kind = -1;
    if (::geteuid() != 0) {
        kind = startKind();  // we own it, but only its group may run it
    } else {
        // Root may run anything: ask as an ordinary user in no group of the file.
        const pid_t pid = ::fork();
        // The child runs startKind as user 65534 and returns the kind as its exit status. 100
        // marks a failed identity switch.
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            ::_exit(startKind());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, which matches no kind.
        kind = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A root mapped into the user namespace of an unprivileged run cannot become nobody.
        if (kind == 100) GTEST_SKIP() << "becoming nobody needs real root";
    }
    EXPECT_EQ(kind, int(RawAccessKind::HelperNotPermitted));
}

TEST(NetrawClient, AStartThatFailsSaysWhatIsWrong) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("not-executable"));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    // A refusing hello: its state and errno (octal escapes).
    const auto refuses = [&](const char* name, const char* stateAndErrno) {
        return FakeHelper(dir, name, (QByteArray("\\201\\004\\002") + stateAndErrno).constData());
    };
    struct Case {
        const char* what;
        QString path;
        RawAccessKind kind;
        int error;
    };
    // In each refusal, the state escape picks the kind and the last two escapes carry the expected
    // errno, so \\003\\000\\036 pairs with EROFS. The ready helper execs head -c 1 so it stays
    // alive while its channel is checked. Missing-file cases expect error 0.
    const Case cases[] = {
        {"ready", FakeHelper(dir, "ready", kReady, "exec /usr/bin/head -c 1"),
         RawAccessKind::Helper, 0},
        {"no file", dir.filePath("zelvarin-netraw"), RawAccessKind::HelperMissing, 0},
        {"no path at all", QString(), RawAccessKind::HelperMissing, 0},
        {"a relative path", QStringLiteral("zelvarin-netraw"), RawAccessKind::HelperMissing, 0},
        {"a folder", dir.path(), RawAccessKind::HelperMissing, 0},
        {"a file that is not executable", plain.fileName(), RawAccessKind::HelperMissing, 0},
        {"no capability", refuses("nocap", "\\001\\000\\001"), RawAccessKind::HelperNoCapability,
         EPERM},
        {"no_new_privs", refuses("nnp", "\\002\\000\\001"), RawAccessKind::HelperNoNewPrivs, EPERM},
        {"failed with its own reason", refuses("erofs", "\\003\\000\\036"),
         RawAccessKind::HelperFailed, EROFS},
        {"no ARP lock", refuses("nolock", "\\004\\000\\002"), RawAccessKind::HelperLockMissing,
         ENOENT},
        {"an ARP lock only its group may open", refuses("outsider", "\\005\\000\\015"),
         RawAccessKind::HelperLockNotPermitted, EACCES},
        {"an ARP lock that is not root's", refuses("planted", "\\006\\000\\000"),
         RawAccessKind::HelperLockWrong, 0},
        {"the protocol version before",
         FakeHelper(dir, "v1", "\\201\\004\\001\\000\\000\\000", "exec /usr/bin/head -c 1"),
         RawAccessKind::HelperFailed, 0},
        {"a state beyond the protocol's", refuses("beyond", "\\007\\000\\000"),
         RawAccessKind::HelperFailed, 0},
        {"junk instead of a hello", FakeHelper(dir, "junk", "\\201\\377"),
         RawAccessKind::HelperFailed, 0},
        {"another record first", FakeHelper(dir, "other", "\\217\\002\\001\\003"),
         RawAccessKind::HelperFailed, 0},
        {"ends without a word", FakeHelper(dir, "silent", ""), RawAccessKind::HelperFailed, 0},
    };
    for (const Case& c : cases) {
        // access starts as Direct with error -1, so each case also checks that Start overwrote
        // both fields, even back to 0.
        RawAccess access{RawAccessKind::Direct, c.path, -1};
        const auto channel = NetrawChannel::Start(c.path, NetrawService::Arp, &access);
        EXPECT_EQ(int(access.kind), int(c.kind)) << c.what;
        EXPECT_EQ(access.error, c.error) << c.what;
        // A channel comes back only for a ready helper. A refusal, a malformed hello or a missing
        // file yields none.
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
    // The path survives the hand-over, so the fallback text can still name the helper.
    EXPECT_EQ(arp->access().kind, RawAccessKind::HelperBrokeOff);
    EXPECT_EQ(arp->access().helperPath, dies);
    // collect on the failed-over transport must report nothing; the callback fails the test if it
    // is called.
    arp->collect(0, [](quint32, const MacBytes&) { ADD_FAILURE() << "nothing was learnt"; });

    // A fresh echo transport on the same script breaks on its first request in the same way, and
    // echo reports no reply.
    auto echo = NetrawEchoTransport::Open(dies);
    ASSERT_TRUE(echo);
    EXPECT_FALSE(echo->echo(inet_addr("10.77.0.5"), 1, 1, 500));

    // Answers the first request (12 bytes) with junk, and lingers.
    const QString babbles =
        FakeHelper(dir, "babbles", kReady,
                   "/usr/bin/head -c 12 >/dev/null; printf '\\204\\377'; exec /usr/bin/sleep 5");
    // sleep keeps the pipe open, so this failure comes from reading the junk reply and not from
    // end of file.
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
        RawAccessKind after;  // Helper: no fail-over
    };
    // The two replies differ only in their last escape. 000 sent after three seconds keeps the
    // helper, which shows that a slow answer is awaited rather than taken as a break. 012 sent at
    // once turns it into HelperBusy.
    const Case cases[] = {
        {"sent in its turn, seconds later", "waits",
         "/usr/bin/head -c 6 >/dev/null; sleep 3; printf '\\202\\005\\012\\115\\000\\005\\000'; "
         "exec /usr/bin/sleep 5",
         RawAccessKind::Helper},
        {"no turn: busy", "busy",
         "/usr/bin/head -c 6 >/dev/null; printf '\\202\\005\\012\\115\\000\\005\\012'; "
         "exec /usr/bin/sleep 5",
         RawAccessKind::HelperBusy},
    };
    for (const Case& c : cases) {
        auto arp = NetrawArpTransport::Open(FakeHelper(dir, c.name, kReady, c.then));
        ASSERT_TRUE(arp) << c.what;
        arp->solicit(inet_addr("10.77.0.5"));
        EXPECT_EQ(arp->failedOver(), c.after != RawAccessKind::Helper) << c.what;
        EXPECT_EQ(arp->access().kind, c.after) << c.what;
    }
}

namespace {

// It discards everything the walk reports; only the ArpRun in the returned outcome is checked.
class NoSink : public ScanSink {
  public:
    void currentAddress(const QString&) override {}
    void progress(int) override {}
    void row(const ScanRow&) override {}
};

}  // namespace

// An ARP scan says where its answers came from, and why the neighbour table answered where it
// did, whether the helper refused to start or gave up during the walk.
TEST(NetrawClient, AnArpScanSaysHowItGotItsAnswersAndWhy) {
    QTemporaryDir dir;
    // Answers each request for 10.77.0.5 with `verdict` (octal), four at most.
    const auto answering = [&](const char* name, const char* verdict) {
        // Each of up to four rounds reads one 6-byte request and answers it with verdict. The
        // final sleep keeps the pipe open, so no failure comes from end of file.
        const QString then = QStringLiteral(
                                 "for i in 1 2 3 4; do /usr/bin/head -c 6 >/dev/null; printf "
                                 "'\\202\\005\\012\\115\\000\\005\\%1'; done; exec "
                                 "/usr/bin/sleep 5")
                                 .arg(QLatin1String(verdict));
        return FakeHelper(dir, name, kReady, then.toLatin1().constData());
    };
    struct Case {
        const char* what;
        QString helper;
        bool kernelOnly;
        ArpSource source;
        RawAccessKind fallback;
        int error;
    };
    // nolock's hello ends with the same state and errno escapes as the no-ARP-lock case above, so
    // its fallback comes from Start. busy and dies fail during the walk. The last case forces the
    // kernel while a working helper is set: the source is the neighbour table, yet the fallback
    // stays Direct.
    const Case cases[] = {
        {"the helper sends", answering("sends", "000"), false, ArpSource::Helper,
         RawAccessKind::Helper, 0},
        {"the helper finds no lock", FakeHelper(dir, "nolock", "\\201\\004\\002\\004\\000\\002"),
         false, ArpSource::NeighbourTable, RawAccessKind::HelperLockMissing, ENOENT},
        {"the helper gets no turn", answering("busy", "012"), false, ArpSource::NeighbourTable,
         RawAccessKind::HelperBusy, 0},
        {"the helper ends on the way", FakeHelper(dir, "dies", kReady, "exec /usr/bin/head -c 1"),
         false, ArpSource::NeighbourTable, RawAccessKind::HelperBrokeOff, 0},
        {"the kernel asked for", answering("unused", "000"), true, ArpSource::NeighbourTable,
         RawAccessKind::Direct, 0},
    };
    for (const Case& c : cases) {
        ProbeOptions options;
        options.netrawHelper = c.helper;
        options.arpForceHelper = true;
        // arpForceHelper is set in every case; arpForceKernel is set only in the last one.
        options.arpForceKernel = c.kernelOnly;
        const auto probe = MakeProbe(ScanMethod::Arp, options);
        ScanPlan plan{QStringLiteral("10.77.0."), 5, 5, ScanMethod::Arp};
        NoSink sink;
        ScanControl control;
        const ArpRun run = RunScanWalk(plan, *probe, sink, control).arp;
        EXPECT_EQ(int(run.source), int(c.source)) << c.what;
        EXPECT_EQ(int(run.fallback.kind), int(c.fallback)) << c.what;
        EXPECT_EQ(run.fallback.error, c.error) << c.what;
        // The helper path is compared only for an unusable fallback; for Helper and Direct it is
        // not checked.
        if (!run.fallback.usable()) {
            EXPECT_EQ(run.fallback.helperPath, c.helper) << c.what;
        }
    }
}

// What the user reads when ARP falls back: the real reason, and the capability named only where
// it is what is missing.
TEST(NetrawClient, ArpFallbackTextSaysWhatIsMissingOrWentWrong) {
    const QString path = QStringLiteral("/opt/zelvarin/zelvarin-netraw");
    const QString head = QStringLiteral("本程序没有发送原始ARP包的权限(CAP_NET_RAW)，");
    const QString fallback = QStringLiteral(
        "，ARP方式改由系统解析地址，速度较慢，也看不出IP地址冲突；"
        "刚离线的主机在约一分钟内仍可能显示为有响应。");
    const QString tmpfiles = QStringLiteral("执行: systemd-tmpfiles --create zelvarin.conf");
    struct Case {
        RawAccessKind kind;
        int error;
        QString text;
    };
    // Direct and Helper give no text. The capability head opens only the four kinds from
    // HelperMissing to HelperNoNewPrivs; the others begin with the helper path. HelperFailed adds
    // qt_error_string in parentheses only when errno is nonzero. Advice after \r\n is absent for
    // HelperNoNewPrivs, HelperFailed, HelperBusy and HelperBrokeOff.
    const Case cases[] = {
        {RawAccessKind::Direct, 0, ""},
        {RawAccessKind::Helper, 0, ""},
        {RawAccessKind::HelperMissing, 0,
         head + "本程序所在的文件夹中也找不到辅助程序/opt/zelvarin/zelvarin-netraw" + fallback +
             "\r\n请把zelvarin-netraw安装在本程序所在的文件夹中，并由管理员执行: setcap "
             "cap_net_raw+ep /opt/zelvarin/zelvarin-netraw"},
        {RawAccessKind::HelperNotPermitted, 0,
         head + "辅助程序/opt/zelvarin/zelvarin-netraw只允许zelvarin组的成员运行" + fallback +
             "\r\n可由管理员执行: adduser 用户名 zelvarin，重新登录后生效"},
        {RawAccessKind::HelperNoCapability, EPERM,
         head + "辅助程序/opt/zelvarin/zelvarin-netraw也没有这一权限" + fallback +
             "\r\n可由管理员执行: setcap cap_net_raw+ep /opt/zelvarin/zelvarin-netraw"},
        {RawAccessKind::HelperNoNewPrivs, EPERM,
         head + "辅助程序/opt/zelvarin/zelvarin-netraw在no_new_privs限制下得不到这一权限" +
             fallback},
        // The rest are not about the capability: the helper's own reason comes first.
        {RawAccessKind::HelperFailed, 0,
         "辅助程序/opt/zelvarin/zelvarin-netraw无法运行" + fallback},
        {RawAccessKind::HelperFailed, EROFS,
         "辅助程序/opt/zelvarin/zelvarin-netraw无法运行(" + qt_error_string(EROFS) + ")" +
             fallback},
        {RawAccessKind::HelperLockMissing, ENOENT,
         "辅助程序/opt/zelvarin/zelvarin-netraw找不到本机的ARP锁文件/run/zelvarin/arp.lock" +
             fallback + "\r\n可由管理员" + tmpfiles},
        {RawAccessKind::HelperLockNotPermitted, EACCES,
         "辅助程序/opt/zelvarin/zelvarin-netraw无权打开本机的ARP锁文件/run/zelvarin/"
         "arp.lock(只允许zelvarin组的成员打开)" +
             fallback + "\r\n可由管理员执行: adduser 用户名 zelvarin，重新登录后生效"},
        {RawAccessKind::HelperLockWrong, 0,
         "辅助程序/opt/zelvarin/zelvarin-netraw拒绝使用本机的ARP锁文件/run/zelvarin/"
         "arp.lock：它不是root所有的普通文件" +
             fallback + "\r\n可由管理员删除它后" + tmpfiles},
        {RawAccessKind::HelperBusy, 0,
         "辅助程序/opt/zelvarin/zelvarin-netraw等待10秒仍未轮到发送ARP包：ARP锁文件/run/"
         "zelvarin/arp.lock一直被本机的其他程序占用" +
             fallback},
        {RawAccessKind::HelperBrokeOff, 0,
         "辅助程序/opt/zelvarin/zelvarin-netraw在扫描中途停止了响应" + fallback},
    };
    // The path handed to ArpFallbackText is the one written into each expected text.
    for (const Case& c : cases)
        EXPECT_EQ(ArpFallbackText({c.kind, path, c.error}), c.text)
            << int(c.kind) << " " << c.error;
}

TEST(NetrawClient, PingUnavailableTextSaysWhatIsMissing) {
    const QString path = QStringLiteral("/opt/zelvarin/zelvarin-netraw");
    const QString head = QStringLiteral(
        "本程序无法发送Ping(ICMP回显请求)：系统不允许本用户使用ICMP数据报套接字"
        "(net.ipv4.ping_group_range)，");
    const QString tail = QStringLiteral(
        "，Ping结果将一律显示为超时。\r\n"
        "可由管理员执行: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
    // Each text is head, a part chosen by kind, then tail. Only HelperNoCapability adds a second
    // advice line naming setcap.
    EXPECT_EQ(PingUnavailableText({RawAccessKind::HelperMissing, path}),
              head + "找不到辅助程序/opt/zelvarin/zelvarin-netraw" + tail);
    EXPECT_EQ(PingUnavailableText({RawAccessKind::HelperNoCapability, path}),
              head + "辅助程序/opt/zelvarin/zelvarin-netraw没有发送原始ICMP包的权限(CAP_NET_RAW)" +
                  tail + "\r\n或: setcap cap_net_raw+ep /opt/zelvarin/zelvarin-netraw");
    EXPECT_EQ(PingUnavailableText({RawAccessKind::HelperFailed, path}),
              head + "辅助程序/opt/zelvarin/zelvarin-netraw无法运行" + tail);
}
