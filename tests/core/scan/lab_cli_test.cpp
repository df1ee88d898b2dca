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

TEST_F(LabCli, ArpAsAnOrdinaryUserWithAndWithoutCapNetRaw) {
    const QStringList nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    struct Case {
        const char* what;
        QStringList as;
    };
    const Case cases[] = {
        {"the file capability set at build time: own frames", nobody},
        // no_new_privs keeps the file capability from being granted.
        {"no CAP_NET_RAW: the kernel's neighbour resolution",
         nobody + QStringList{"--no-new-privs"}},
    };
    for (const Case& c : cases) {
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
        const CliRun r = RunScan({"10.77.0", QString::number(labhosts::kFirst),
                                  QString::number(labhosts::kLast), "--method", "arp"},
                                 30000, c.as);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.outLines(), Lines(labhosts::ExpectedRows(ScanMethod::Arp, false))) << c.what;
    }
}

// Without CAP_NET_RAW the kernel resolves addresses: a host that drops UDP is found, as it
// answers ARP; a host gone off the segment is silent once the kernel has no entry it still
// trusts for it, and found again when it is back. (Within the kernel's reachable time, about
// half a minute, its old entry still answers for it: see the window's fallback message.)
TEST_F(LabCli, KernelArpAsAnOrdinaryUserWithHostsThatComeAndGo) {
    if (!netlab::HaveNftables()) GTEST_SKIP() << "nftables (nft) is not installed";
    ASSERT_EQ(labhosts::AddComingAndGoingHosts(*lab_), "");
    const QStringList noCapability = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                      "--no-new-privs"};
    const auto scan = [&] {
        const CliRun r = RunScan(
            {"10.77.0", QString::number(labhosts::kDropsUdp - 1),
             QString::number(labhosts::kComesAndGoes + 1), "--method", "arp", "--show-silent"},
            30000, noCapability);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.outLines();
    };
    EXPECT_EQ(scan(), Lines(labhosts::ComingAndGoingRows(true)));
    ASSERT_TRUE(lab_->setHostOnline(labhosts::kComesAndGoes, false));
    // What the kernel's entries look like once their reachable time has run out.
    netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
    EXPECT_EQ(scan(), Lines(labhosts::ComingAndGoingRows(false))) << "gone";
    ASSERT_TRUE(lab_->setHostOnline(labhosts::kComesAndGoes, true));
    EXPECT_EQ(scan(), Lines(labhosts::ComingAndGoingRows(true))) << "back again, at once";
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
