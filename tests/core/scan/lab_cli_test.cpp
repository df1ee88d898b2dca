// zelvarin-cli scanning the lab from inside its namespace: rows on stdout, the summary on
// stderr, exit codes.
#include "core/scan/scan_file.h"
#include "lab_hosts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/run_cli.h"

#include <memory>

using namespace zelvarin;

namespace {

using zelvarin::testing::CliRun;

// The scan command, as someone else when `as` says so.
CliRun RunScan(const QStringList& args, int timeoutMs, const QStringList& as = {}) {
    return zelvarin::testing::RunCli(QStringList{"scan"} + args, timeoutMs, as);
}

// A scan-file line, as the CLI prints each row.
QString Line(const ScanRow& r) {
    return QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",\"%5\"")
        .arg(r.number, r.ip, r.mac, r.computerName, r.workgroup);
}

QStringList Lines(const std::vector<ScanRow>& rows) {
    QStringList l;
    for (const ScanRow& r : rows) l << Line(r);
    return l;
}

QString Summary(int probed, int responded) {
    return QStringLiteral("扫描结束！\r\n共扫描%1个IP，有响应IP数%2个\n")
        .arg(probed)
        .arg(responded);
}

class LabCli : public labhosts::LabSuite {
  protected:
};

}  // namespace

TEST_F(LabCli, UdpAndArpScansPrintTheRowsAndTheSummary) {
    struct Case {
        const char* method;
        ScanMethod m;
    };
    for (const Case& c : {Case{"udp137", ScanMethod::Udp137}, Case{"arp", ScanMethod::Arp}}) {
        for (bool silent : {false, true}) {
            QStringList args = {"10.77.0", QString::number(labhosts::kFirst),
                                QString::number(labhosts::kLast), "--method", c.method};
            if (silent) args << "--show-silent";
            const CliRun r = RunScan(args, 30000);
            const auto rows = labhosts::ExpectedRows(c.m, silent);
            int responded = 0;
            for (const ScanRow& row : rows) responded += row.isSilent() ? 0 : 1;
            EXPECT_EQ(r.exitCode, 0) << c.method;
            EXPECT_EQ(r.outLines(), Lines(rows)) << c.method << " silent " << silent;
            EXPECT_EQ(r.err, Summary(labhosts::kLast - labhosts::kFirst + 1, responded))
                << c.method;
        }
    }
}

TEST_F(LabCli, OutputWritesTheRowsAsAScanFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("lab.ipm");
    const CliRun r = RunScan({"10.77.0", QString::number(labhosts::kFirst),
                              QString::number(labhosts::kLast), "--show-silent", "--output", file},
                             30000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto rows = labhosts::ExpectedRows(ScanMethod::Udp137, true);
    EXPECT_EQ(r.outLines(), Lines(rows));  // stdout as without --output
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), EncodeScanFile(QVector<ScanRow>(rows.begin(), rows.end())).bytes);

    const CliRun bad =
        RunScan({"10.77.0", "10", "10", "--output", dir.filePath("no/dir/x.ipm")}, 30000);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("no/dir/x.ipm")) << bad.err.toStdString();
}

namespace {

// zelvarin-cli, and the helper when wanted, copied into a folder of their own that anyone
// may enter: the programs look for the helper beside their own executable.
class Install {
  public:
    enum Helper { NoHelper, HelperWithoutCapability, HelperWithCapability };
    explicit Install(Helper helper) {
        QFile(dir_.path())
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::ExeOther);
        ok_ = QFile::copy(QStringLiteral(ZELVARIN_CLI), cli());
        if (helper == NoHelper) return;
        ok_ = ok_ && QFile::copy(QStringLiteral(ZELVARIN_NETRAW), helperPath());
        if (helper == HelperWithCapability)
            ok_ = ok_ && netlab::Run({"setcap", "cap_net_raw+ep", helperPath().toStdString()}) == 0;
    }
    bool ok() const { return ok_; }
    QString dir() const { return dir_.path(); }
    QString cli() const { return dir_.filePath("zelvarin-cli"); }
    QString helperPath() const { return dir_.filePath("zelvarin-netraw"); }

  private:
    QTemporaryDir dir_{QStringLiteral("/tmp/zelvarin-cli-XXXXXX")};
    bool ok_ = false;
};

CliRun RunAt(const QString& program, const QStringList& args, const QStringList& as) {
    QProcess p;
    const QStringList command = as + QStringList{program} + args;
    p.start(command.first(), command.mid(1));
    CliRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Whether the kernel tried to resolve a lab address itself (its neighbour table then holds an
// entry, a failed one for a silent address); ARP frames of our own leave no trace there.
bool KernelAskedFor(const QString& address) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {"neigh", "show", address, "dev", "labbr"});
    ip.waitForFinished(5000);
    return !ip.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

TEST_F(LabCli, ArpAsAnOrdinaryUserThroughTheHelperOrTheKernel) {
    const QStringList nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    Install capable(Install::HelperWithCapability);
    Install incapable(Install::HelperWithoutCapability);
    Install alone(Install::NoHelper);
    ASSERT_TRUE(capable.ok() && incapable.ok() && alone.ok());
    struct Case {
        const char* what;
        const Install& install;
        QStringList as;
        bool ownFrames;
    };
    const Case cases[] = {
        {"the helper beside it, with its capability: own frames", capable, nobody, true},
        // no_new_privs keeps the file capability from being granted.
        {"under no_new_privs: the kernel's neighbour resolution", capable,
         nobody + QStringList{"--no-new-privs"}, false},
        {"a helper without its capability: the kernel", incapable, nobody, false},
        {"no helper beside it: the kernel", alone, nobody, false},
        {"a capable helper on PATH is not looked for there", alone,
         nobody + QStringList{"env", "PATH=" + capable.dir() + ":/usr/bin:/bin"}, false},
    };
    for (const Case& c : cases) {
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
        const CliRun r = RunAt(c.install.cli(),
                               {"scan", "10.77.0", QString::number(labhosts::kFirst),
                                QString::number(labhosts::kLast), "--method", "arp"},
                               c.as);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.outLines(), Lines(labhosts::ExpectedRows(ScanMethod::Arp, false))) << c.what;
        EXPECT_EQ(KernelAskedFor("10.77.0.9"), !c.ownFrames) << c.what;
    }
}

TEST_F(LabCli, NetBiosWithItsRealPausesWalkingDown) {
    // 13 down to 11: three hosts; each address costs the two 2 s pauses.
    const CliRun r = RunScan({"10.77.0", "13", "11", "--method", "netbios"}, 60000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.outLines(), (QStringList{
                                "\"1\",\"10.77.0.13\",\"02-77-00-00-00-0D\",\"张三\",\"工作组\"",
                                "\"2\",\"10.77.0.12\",\"02-77-00-00-00-0C\",\"PC12\",\"WG\"",
                                "\"3\",\"10.77.0.11\",\"02-77-00-00-00-0B\",\"WS11\",\"WG11\"",
                            }));
    EXPECT_EQ(r.err, Summary(3, 3));
    EXPECT_GE(r.ms, 3 * 4000);
}

TEST_F(LabCli, BadRangeExitsWithTwoAndProbesNothing) {
    const CliRun r = RunScan({"10.77.0", "1", "256", "--method", "arp"}, 10000);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, QStringLiteral("无效的IP地址,含>255数字.\n"));
}
