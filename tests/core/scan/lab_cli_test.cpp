// zelvarin-cli scanning the lab from inside its namespace: rows on stdout, the summary on
// stderr, exit codes.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/scan/raw_access.h"
#include "core/scan/scan_file.h"
#include "lab_hosts.h"
#include "netraw/arp_turn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/postgres_server.h"
#include "common/qt_gtest.h"
#include "common/recorded_runs.h"
#include "common/run_cli.h"
#include "core/filing/filing_store.h"
#include "core/memory/memory_database.h"
#include "core/memory/register_setup.h"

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
        .arg(r.number, r.ip, MacColumnText(r), r.computerName, r.workgroup);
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

// Every file system read-only but /proc, /sys and /dev, as systemd's ProtectSystem=strict
// leaves a sensor's (zelvarin-sensor@.service), and /run/lock as empty as after a boot; then
// the command given.
const QStringList kAsASensorUnit = {
    "unshare",
    "--mount",
    "--propagation",
    "private",
    "sh",
    "-c",
    "mount -t tmpfs zelvarin-boot /run/lock && findmnt -rn -o TARGET | while read -r m; do "
    "case $m in /proc*|/sys*|/dev*) ;; *) mount -o remount,bind,ro \"$m\" || exit 1 ;; esac; "
    "done && exec \"$@\"",
    "sh"};

// Nobody, as a member of the ARP lock's group (as users of the helper are) or of none.
QStringList Nobody(bool member) {
    QStringList as = {"setpriv", "--reuid=65534", "--regid=65534"};
    if (member)
        as << "--groups=" + QString::number(netlab::FolderGroup(netraw::kArpLockPath));
    else
        as << "--clear-groups";
    return as;
}

}  // namespace

TEST_F(LabCli, ArpAsAnOrdinaryUserThroughTheHelperOrTheKernel) {
    if (!netlab::MayBecomeNobody()) GTEST_SKIP() << "becoming nobody needs real root";
    const QStringList nobody = Nobody(true);
    Install capable(Install::HelperWithCapability);
    Install incapable(Install::HelperWithoutCapability);
    Install alone(Install::NoHelper);
    ASSERT_TRUE(capable.ok() && incapable.ok() && alone.ok());
    struct Case {
        const char* what;
        const Install& install;
        QStringList as;
        bool ownFrames;
        RawAccessKind access;
    };
    const Case cases[] = {
        {"the helper beside it, with its capability: own frames", capable, nobody, true,
         RawAccessKind::Helper},
        // The helper only reads its lock.
        {"as a sensor's unit, on read-only file systems: own frames", capable,
         kAsASensorUnit + nobody, true, RawAccessKind::Helper},
        {"outside the ARP lock's group: the kernel", capable, Nobody(false), false,
         RawAccessKind::HelperLockNotPermitted},
        // no_new_privs keeps the file capability from being granted.
        {"under no_new_privs: the kernel's neighbour resolution", capable,
         nobody + QStringList{"--no-new-privs"}, false, RawAccessKind::HelperNoNewPrivs},
        {"a helper without its capability: the kernel", incapable, nobody, false,
         RawAccessKind::HelperNoCapability},
        {"no helper beside it: the kernel", alone, nobody, false, RawAccessKind::HelperMissing},
        {"a capable helper on PATH is not looked for there", alone,
         nobody + QStringList{"env", "PATH=" + capable.dir() + ":/usr/bin:/bin"}, false,
         RawAccessKind::HelperMissing},
    };
    const auto rows = labhosts::ExpectedRows(ScanMethod::Arp, false);
    const QString summary = Summary(labhosts::kLast - labhosts::kFirst + 1, int(rows.size()));
    for (const Case& c : cases) {
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
        const CliRun r = RunAt(c.install.cli(),
                               {"scan", "10.77.0", QString::number(labhosts::kFirst),
                                QString::number(labhosts::kLast), "--method", "arp"},
                               c.as);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.outLines(), Lines(rows)) << c.what;
        EXPECT_EQ(KernelAskedFor("10.77.0.9"), !c.ownFrames) << c.what;
        // A fallback says once, on one line of stderr, what the window says about it.
        const QString fallback = ArpFallbackText({c.access, c.install.helperPath()});
        EXPECT_EQ(fallback.isEmpty(), c.ownFrames) << c.what;
        const QString said =
            fallback.isEmpty() ? QString() : QString(fallback).remove("\r\n") + u'\n';
        EXPECT_EQ(r.err, said + summary) << c.what;
    }
}

// Without CAP_NET_RAW the kernel resolves addresses: a host that drops UDP is found, as it
// answers ARP; a host gone off the segment is silent once the kernel has no entry it still
// trusts for it, and found again when it is back. (Within the kernel's reachable time, about
// half a minute, its old entry still answers for it: see the window's fallback message.)
TEST_F(LabCli, KernelArpAsAnOrdinaryUserWithHostsThatComeAndGo) {
    if (!netlab::MayBecomeNobody()) GTEST_SKIP() << "becoming nobody needs real root";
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

TEST_F(LabCli, CheckScansComparesAndSaysSoInItsExitCode) {
    QTemporaryDir dir;
    const QString db = dir.filePath("ipmac.mdb");
    SetDatabaseFile(db);
    {
        // WS10 filed with its MAC; WS11 filed with another one.
        ASSERT_TRUE(OpenDB(DbAccess::Write));
        ASSERT_TRUE(OpenShared(NoRecords()));
        for (const auto& [ip, mac] : {std::pair{"10.77.0.10", "02-77-00-00-00-0A"},
                                      std::pair{"10.77.0.11", "02-77-00-00-00-99"}}) {
            SharedRecordset().AddNew();
            ASSERT_TRUE(SharedRecordset().SetValue(1, ip));
            ASSERT_TRUE(SharedRecordset().SetValue(2, mac));
            ASSERT_TRUE(SharedRecordset().Update());
        }
        CloseDB();
    }
    SetDatabaseFile(QString());

    CliRun r = zelvarin::testing::RunCli({"check", "10.77.0", "10", "10", "--db", db}, 30000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.startsWith("扫描结束！")) << r.err.toStdString();

    const QString report = dir.filePath("r.html");
    r = zelvarin::testing::RunCli(
        {"check", "10.77.0", "10", "11", "--db", db, "--patient", "--json", "--report", report},
        30000);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("用时")) << r.err.toStdString();  // the patient scan's duration
    const QStringList lines = r.outLines();
    ASSERT_EQ(lines.size(), 2);
    const struct {
        QString kind;
        QString filed;
    } expected[] = {{"ip-filed-for-other", "02-77-00-00-00-99"}, {"mac-not-filed", ""}};
    for (int i = 0; i < 2; ++i) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        EXPECT_EQ(o["kind"].toString(), expected[i].kind);
        EXPECT_EQ(o["ip"].toString(), "10.77.0.11");
        EXPECT_EQ(o["mac"].toString(), "02-77-00-00-00-0B");
        EXPECT_EQ(o["filed"].toString(), expected[i].filed);
        EXPECT_TRUE(o["text"].toString().startsWith("02-77-00-00-00-0B滥用IP:10.77.0.11;"));
        EXPECT_TRUE(QDateTime::fromString(o["time"].toString(), Qt::ISODate).isValid());
    }
    EXPECT_TRUE(QFile::exists(report));

    // Errors: no database (nothing is scanned or created), a bad range, --patient with ARP.
    const QString missing = dir.filePath("none.mdb");
    const QStringList errors[] = {
        {"check", "10.77.0", "10", "10", "--db", missing},
        {"check", "10.77.0", "10", "300", "--db", db},
        {"check", "10.77.0", "10", "10", "--db", db, "--method", "arp", "--patient"},
    };
    for (const QStringList& args : errors) {
        r = zelvarin::testing::RunCli(args, 30000);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(QFile::exists(missing));
}

// Several ranges in one check, on either engine: one run per range, the comparison over all
// of them, and the sensor named on the command line recorded with runs and incidents.
TEST_F(LabCli, CheckCoversSeveralRangesAndRecordsItsSensor) {
    QTemporaryDir dir;
    QString why;
    zelvarin::testing::PostgresServer* server = zelvarin::testing::PostgresServer::instance(&why);
    ASSERT_TRUE(server) << why.toStdString();
    // The lab's network namespace has a loopback of its own: the suite's server is reached
    // through its socket.
    const QString onServer =
        server->freshDatabase(zelvarin::testing::PostgresServer::Reach::Socket);
    for (const QString& db : {dir.filePath("ipmac.mdb"), onServer}) {
        SCOPED_TRACE(db.toStdString());
        QString said;
        ASSERT_TRUE(InitRegister(db, &said).ok());
        SetDatabaseFile(db);
        FilingRecord ws11;  // filed with another MAC
        ws11.values[1] = "10.77.0.11";
        ws11.values[2] = "02-77-00-00-00-99";
        ASSERT_TRUE(ProgramFilingStore().add(ws11));
        SetDatabaseFile(QString());

        CliRun r = zelvarin::testing::RunCli({"check", "10.77.0", "10", "10", "10.77.0", "11", "11",
                                              "--db", db, "--sensor", "vlan77", "--no-mac-check"},
                                             30000);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.outLines().size(), 2) << r.out.toStdString();  // WS10 unfiled, WS11 wrong
        EXPECT_EQ(r.err.count("扫描结束！"), 2) << r.err.toStdString();

        MemoryConnection conn;
        ASSERT_TRUE(conn.openForReading(db).ok());
        QVector<Incident> incidents;
        ASSERT_TRUE(conn.store().incidents(IncidentFilter::All, incidents).ok());
        ASSERT_EQ(incidents.size(), 2);
        for (const Incident& i : incidents) EXPECT_EQ(i.sensor, "vlan77");
        QVector<Sighting> seen;
        ASSERT_TRUE(conn.store().historyOfIp("10.77.0.10", seen).ok());
        EXPECT_EQ(seen.size(), 1);
        ASSERT_TRUE(conn.store().historyOfIp("10.77.0.11", seen).ok());
        EXPECT_EQ(seen.size(), 1);
    }
    const QStringList refused[] = {
        {"check", "10.77.0", "10", "10", "10.77.0", "11", "--db", dir.filePath("ipmac.mdb")},
        {"check", "10.77.0", "10", "10", "--db", "postgresql://u:pw@127.0.0.1/x"},
    };
    for (const QStringList& args : refused) {
        const CliRun r = zelvarin::testing::RunCli(args, 30000);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.contains("pw@")) << r.err.toStdString();
    }
}

TEST_F(LabCli, ScanJsonRows) {
    const CliRun r = RunScan({"10.77.0", "9", "10", "--show-silent", "--json"}, 30000);
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = r.outLines();
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject silent = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    const QJsonObject ws10 = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(silent, (QJsonObject{{"number", ""},
                                   {"ip", "10.77.0.9"},
                                   {"mac", "IP无响应"},
                                   {"name", ""},
                                   {"workgroup", ""},
                                   {"answered", false},
                                   {"vendor", ""},
                                   {"other_macs", QJsonArray()}}));
    EXPECT_EQ(ws10, (QJsonObject{{"number", "1"},
                                 {"ip", "10.77.0.10"},
                                 {"mac", "02-77-00-00-00-0A"},
                                 {"name", "WS10"},
                                 {"workgroup", "WORKGROUP"},
                                 {"answered", true},
                                 {"vendor", "本地管理地址(可能为随机MAC)"},
                                 {"other_macs", QJsonArray()}}));
}

// Two checks raise each incident once, seen twice; what they saw is in the history; backup and
// restore keep it; --no-record leaves the database as it was.
TEST_F(LabCli, CheckRemembersIncidentsAndSightings) {
    QTemporaryDir dir;
    const QString db = dir.filePath("ipmac.mdb");
    SetDatabaseFile(db);
    {
        ASSERT_TRUE(OpenDB());
        ASSERT_TRUE(OpenShared(NoRecords()));
        SharedRecordset().AddNew();
        ASSERT_TRUE(SharedRecordset().SetValue(1, "10.77.0.11"));
        ASSERT_TRUE(SharedRecordset().SetValue(2, "02-77-00-00-00-99"));
        ASSERT_TRUE(SharedRecordset().Update());
        CloseDB();
    }
    SetDatabaseFile(QString());
    using zelvarin::testing::RunCli;
    auto json = [](const CliRun& r) {
        QList<QJsonObject> objects;
        for (const QString& line : r.outLines())
            objects << QJsonDocument::fromJson(line.toUtf8()).object();
        return objects;
    };

    for (int run = 0; run < 2; ++run) {
        const CliRun r = RunCli({"check", "10.77.0", "11", "11", "--db", db}, 30000);
        ASSERT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.outLines().size(), 2);
    }
    CliRun r = RunCli({"incidents", "--db", db, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto incidents = json(r);
    ASSERT_EQ(incidents.size(), 2) << r.out.toStdString();
    QStringList kinds;
    for (const QJsonObject& o : incidents) {
        kinds << o["kind"].toString();
        EXPECT_EQ(o["ip"].toString(), "10.77.0.11");
        EXPECT_EQ(o["mac"].toString(), "02-77-00-00-00-0B");
        EXPECT_EQ(o["state"].toString(), "open");
        EXPECT_EQ(o["reason"].toString(), "");
        EXPECT_EQ(o["times_seen"].toInt(), 2);
        EXPECT_TRUE(QDateTime::fromString(o["first_seen"].toString(), Qt::ISODate).isValid());
    }
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"ip-filed-for-other", "mac-not-filed"}));

    r = RunCli({"history", "--db", db, "--mac", "02:77:00:00:00:0b", "--json"});
    ASSERT_EQ(r.exitCode, 0);
    auto sightings = json(r);
    ASSERT_EQ(sightings.size(), 1);
    EXPECT_EQ(sightings[0]["ip"].toString(), "10.77.0.11");
    EXPECT_EQ(sightings[0]["name"].toString(), "WS11");
    EXPECT_EQ(sightings[0]["times_seen"].toInt(), 2);

    // Acknowledge one; errors exit 2.
    const QString id = QString::number(incidents[0]["id"].toInt());
    EXPECT_EQ(RunCli({"incidents", "ack", "--db", db, "--note", "访客", id}).exitCode, 0);
    EXPECT_EQ(RunCli({"incidents", "ack", "--db", db, "9999"}).exitCode, 2);
    EXPECT_EQ(RunCli({"expected-online", "add", "--db", db, "--ip", "10.77.0.50"}).exitCode, 2);
    EXPECT_EQ(RunCli({"expected-online", "add", "--db", db, "--ip", "10.77.0.11"}).exitCode, 0);
    EXPECT_EQ(RunCli({"ignore", "remove", "--db", db, "9999"}).exitCode, 2);
    r = RunCli({"ignore", "add", "--db", db, "--mac-prefix", "02:77:00", "--until", "2099-01-01"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({"incidents", "--db", db, "--all", "--json"});
    incidents = json(r);
    ASSERT_EQ(incidents.size(), 2);
    for (const QJsonObject& o : incidents) {
        EXPECT_EQ(o["state"].toString(), "closed");
        EXPECT_EQ(o["reason"].toString(), "ignored");
    }

    // --no-record reads only.
    auto bytes = [&db] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    r = RunCli({"check", "10.77.0", "11", "11", "--db", db, "--no-record"}, 30000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(bytes(), before);

    // A backup restored over a database that lost its history brings it back.
    r = RunCli({"db", "backup", "--db", db});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString backup = r.out.trimmed();
    ASSERT_EQ(RunCli({"ignore", "add", "--db", db, "--ip", "10.77.0.12"}).exitCode, 0);
    r = RunCli({"db", "restore", "--db", db, "--from", backup});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({"ignore", "list", "--db", db, "--json"});
    EXPECT_EQ(json(r).size(), 1) << "the rule added after the backup is gone";
    r = RunCli({"history", "--db", db, "--ip", "10.77.0.11", "--json"});
    ASSERT_EQ(json(r).size(), 1);
    EXPECT_EQ(json(r)[0]["times_seen"].toInt(), 2);
}

// Two machines answer for one address. Nobody in no group of ours can hold the host's ARP lock
// to hide that (every ARP scan would wait 10 s, fall back to the neighbour table, which keeps
// one MAC, and close the conflict's incident as corrected). A member who holds it sends the
// check to the neighbour table: it says why on one line, and its run closes no conflict.
TEST_F(LabCli, AnIpConflictStaysInSightWhoeverHoldsTheArpLock) {
    if (!netlab::MayBecomeNobody()) GTEST_SKIP() << "becoming nobody needs real root";
    static const std::string built = labhosts::AddClaimedAddress(*lab_);
    ASSERT_EQ(built, "");
    Install capable(Install::HelperWithCapability);
    ASSERT_TRUE(capable.ok());
    // A register the checks, run by a member of the lock's group, may write.
    QTemporaryDir dir;
    const QString db = dir.filePath("ipmac.mdb");
    QString said;
    ASSERT_TRUE(InitRegister(db, &said).ok());
    for (const QString& path : {dir.path(), db})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    const auto check = [&] {
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
        return RunAt(
            capable.cli(),
            {"check", "10.77.0", QString::number(labhosts::kClaimed),
             QString::number(labhosts::kClaimant), "--db", db, "--method", "arp", "--json"},
            Nobody(true));
    };
    const auto conflictsFound = [](const CliRun& r) {
        return r.outLines().filter(QStringLiteral("\"kind\":\"ip-conflict\"")).size();
    };
    const auto conflictIncident = [&] {
        MemoryConnection conn;
        QVector<Incident> all;
        EXPECT_TRUE(conn.openForReading(db).ok());
        EXPECT_TRUE(conn.store().incidents(IncidentFilter::All, all).ok());
        for (const Incident& i : all)
            if (i.kind == "ip-conflict") return i;
        return Incident{};
    };
    const QString summary = Summary(2, 2);

    CliRun r = check();
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(conflictsFound(r), 1) << r.out.toStdString();
    EXPECT_EQ(r.err, summary);
    ASSERT_EQ(conflictIncident().state, IncidentState::Open);
    {
        // As anyone could before: open, or make, the lock and hold it.
        netlab::LockHolder outsider(netraw::kArpLockPath, 65534, {});
        EXPECT_FALSE(outsider.held());
        r = check();
        EXPECT_EQ(conflictsFound(r), 1) << r.out.toStdString();
        EXPECT_EQ(r.err, summary) << "no fallback";
        EXPECT_EQ(conflictIncident().state, IncidentState::Open);
    }
    {
        netlab::LockHolder member(netraw::kArpLockPath, 65534,
                                  {netlab::FolderGroup(netraw::kArpLockPath)});
        ASSERT_TRUE(member.held());
        r = check();
        EXPECT_EQ(conflictsFound(r), 0) << r.out.toStdString();
        const QString busy = ArpFallbackText({RawAccessKind::HelperBusy, capable.helperPath()});
        EXPECT_EQ(r.err, busy + u'\n' + summary);
        EXPECT_EQ(conflictIncident().state, IncidentState::Open) << "closed by the fallback";
    }
    r = check();
    EXPECT_EQ(conflictsFound(r), 1) << r.out.toStdString();
    EXPECT_EQ(conflictIncident().timesSeen, 3);
    EXPECT_EQ(zelvarin::testing::RecordedRunColumns(db, "arp_source"),
              (QStringList{"helper", "helper", "neighbour-table", "helper"}));
}
