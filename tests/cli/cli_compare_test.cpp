/*
 * Runs the compare and report subcommands as separate processes against a temporary SQLite
 * register and a GBK scan file, and checks their output, exit codes and files. The CliCompare
 * fixture builds both in SetUp. Each test expects exit 1 when there are findings, 0 when there are
 * none and 2 on an error. Hashing the database before and after a run shows that comparison never
 * writes to it.
 */
#include "core/filing/filing_schema.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/run_cli.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

using zelvarin::testing::CliRun;

// Every call through this wrapper runs compare. The report tests call zelvarin::testing::RunCli
// with their own first argument.
CliRun RunCli(const QStringList& args) {
    return zelvarin::testing::RunCli(QStringList{"compare"} + args);
}

// A file that cannot be opened hashes to an empty array, which never equals a real SHA-256 digest.
// So a database that disappeared fails the comparison.
QByteArray FileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class CliCompare : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ASSERT stops the test before any file is made in an invalid directory.
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("ipmac.mdb");
        scan = dir.filePath("scan.ipm");
        // Records stored out of ID order (ID is no row key here): the comparison must see
        // them by ID. ID 1 and 3 share an IP; ID 1, the first, has no MAC.
        MakeDb(db, {{3, "10.0.0.5", "00-0A-E4-00-00-05"},
                    {1, "10.0.0.5", ""},
                    {2, "10.0.0.6", "00-0a-e4-00-00-06"},
                    {4, "10.0.0.7", "00-0A-E4-00-00-07"}});
        // GBK, as the program writes it: an answering row, a silent row, a matching row.
        WriteScan(
            QStringLiteral("\"1\",\"10.0.0.5\",\"00-0A-E4-00-00-05\",\"WS,1\",\"组\"\r\n"
                           "\"\",\"10.0.0.8\",\"IP无响应\",\"\",\"\"\r\n"
                           "\"2\",\"10.0.0.7\",\"00-0A-E4-00-00-07\",\"\",\"\"\r\n"
                           "\"3\",\"10.0.0.9\",\"00-0a-e4-00-00-06\",\"\",\"\"\r\n"));
    }

    struct Rec {
        int id;
        QString ip;
        QString mac;
    };
    // The connection is opened in an inner scope and removed only after the QSqlDatabase handle
    // and query inside it are destroyed, since removeDatabase expects no handle still in use.
    static void MakeDb(const QString& path, const QVector<Rec>& recs) {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "cli-test");
            d.setDatabaseName(path);
            ASSERT_TRUE(d.open());
            QSqlQuery q(d);
            // All seventeen columns, as a converted register has them: ID without a key.
            QStringList columns;
            // The first name from FilingColumns is left out, because ID is declared by hand ahead
            // of the rest as an integer with no key. Every other column is text.
            for (const QString& c : zelvarin::FilingColumns().mid(1)) columns << c + " text";
            ASSERT_TRUE(q.exec("create table 备案表 (ID integer, " + columns.join(", ") + ")"));
            for (const Rec& r : recs) {
                q.prepare("insert into 备案表 (ID, IP地址, MAC地址) values (?, ?, ?)");
                q.addBindValue(r.id);
                q.addBindValue(r.ip);
                // An empty MAC is stored as SQL NULL, not as an empty string; this is how record 1
                // ends up with no MAC.
                q.addBindValue(r.mac.isEmpty() ? QVariant() : QVariant(r.mac));
                ASSERT_TRUE(q.exec());
            }
            d.close();
        }
        QSqlDatabase::removeDatabase("cli-test");
    }
    void WriteScan(const QString& text) const {
        QFile f(scan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is written as GBK bytes, keeping its CR LF line ends.
        QStringEncoder enc("GBK");
        f.write(enc.encode(text));
    }

    QTemporaryDir dir;
    QString db;
    QString scan;
};

}  // namespace

// The database must keep the same hash after the run, and no -journal file may appear beside it.
TEST_F(CliCompare, PrintsFindingsInOrderAndLeavesTheDatabaseAlone) {
    const QByteArray before = FileHash(db);
    const CliRun r = RunCli({"--scan", scan, "--db", db});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral(
                         // ID 1 comes first and has no MAC: the IP counts as not assigned.
                         "00-0A-E4-00-00-05滥用IP:10.0.0.5;此IP未分配\n"
                         "00-0a-e4-00-00-06滥用IP:10.0.0.9;此IP未分配\n"
                         "00-0A-E4-00-00-06滥用IP:10.0.0.9;此MAC应该使用10.0.0.6\n"));
    EXPECT_EQ(FileHash(db), before);
    EXPECT_FALSE(QFileInfo::exists(db + "-journal"));
}

TEST_F(CliCompare, ChecksCanBeSwitchedOff) {
    // --no-ip-check removes both not-assigned findings. The MAC finding remains, so the exit is
    // still 1.
    CliRun r = RunCli({"--scan", scan, "--db", db, "--no-ip-check"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral("00-0A-E4-00-00-06滥用IP:10.0.0.9;此MAC应该使用10.0.0.6\n"));
    // With both checks off nothing is found: exit 0 and both streams empty. The options are also
    // given in a different order here.
    r = RunCli({"--no-mac-check", "--scan", scan, "--no-ip-check", "--db", db});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliCompare, NoFindingsExitsZero) {
    // The scan now holds only the row that matches record 4 exactly.
    WriteScan(QStringLiteral("\"1\",\"10.0.0.7\",\"00-0A-E4-00-00-07\",\"\",\"\"\r\n"));
    const CliRun r = RunCli({"--scan", scan, "--db", db});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(CliCompare, ErrorsExitTwoWithAMessage) {
    const QString missingDb = dir.filePath("none.mdb");
    const QString notDb = dir.filePath("text.mdb");
    {
        QFile f(notDb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database, and it is long enough to have a header........");
    }
    const QString badScan = dir.filePath("bad.ipm");
    {
        QFile f(badScan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"1\",\"10.0.0.5\",\"00-0A-E4-00-00-05\",\"\",\"\"\r\n\"2\",\"10.0.0.6\"\r\n");
    }
    struct Case {
        const char* name;
        QStringList args;
        QString errPart;
    };
    const Case cases[] = {
        {"missing scan file", {"--scan", dir.filePath("none.ipm"), "--db", db}, "none.ipm"},
        {"missing database", {"--scan", scan, "--db", missingDb}, "none.mdb"},
        {"not a database", {"--scan", scan, "--db", notDb}, "text.mdb"},
        {"malformed scan line", {"--scan", badScan, "--db", db}, "第2行"},
        {"no --db", {"--scan", scan}, "usage"},
        {"unknown option", {"--scan", scan, "--db", db, "--fast"}, "--fast"},
    };
    // Each case must exit 2, print nothing on standard output and name the offending file or
    // option on standard error.
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_TRUE(r.err.contains(c.errPart)) << c.name << ": " << r.err.toStdString();
    }
    // A failed run must not create a database at a missing path.
    EXPECT_FALSE(QFileInfo::exists(missingDb));
}

TEST_F(CliCompare, ReportWritesTheFindingsAsTheWindowSavesThem) {
    const QString txt = dir.filePath("r.txt");
    const QString html = dir.filePath("r.html");
    {
        QFile old(txt);  // an existing file is replaced
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that must go");
    }
    // The compare output serves as the expected findings: the report must carry the same three
    // texts in the same order.
    const QStringList findings =
        RunCli({"--scan", scan, "--db", db}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(findings.size(), 3);
    CliRun r = zelvarin::testing::RunCli(
        {"report", "--scan", scan, "--db", db, "--format", "txt", "--output", txt});
    // report exits as compare does, with 1 when there are findings, and prints nothing itself.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QStringDecoder("GBK").decode(f.readAll()).operator QString().split("\r\n");
    // Six parts mean the file ends in CR LF, since split leaves an empty string after the last
    // one.
    ASSERT_EQ(lines.size(), 6);  // header, empty line, three findings, nothing after the last
    EXPECT_EQ(lines[0], "时间\t\t\t\t分析结果");
    EXPECT_EQ(lines[1], "");
    for (int i = 0; i < 3; ++i) {
        // Each finding line has three tab-separated cells: a time stamp, the finding and an empty
        // cell.
        const QStringList cells = lines[2 + i].split('\t');
        ASSERT_EQ(cells.size(), 3) << lines[2 + i].toStdString();
        EXPECT_FALSE(cells[0].isEmpty());  // the time stamp
        EXPECT_EQ(cells[1], findings[i]);
        EXPECT_EQ(cells[2], "");
    }
    EXPECT_EQ(lines[5], "");

    r = zelvarin::testing::RunCli(
        {"report", "--scan", scan, "--db", db, "--format", "html", "--output", html});
    EXPECT_EQ(r.exitCode, 1);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    // The page is decoded as GBK although its meta tag names gb2312; GBK covers every gb2312
    // character.
    const QString page = QStringDecoder("GBK").decode(h.readAll());
    EXPECT_TRUE(page.startsWith(
        "<HTML><HEAD><meta charset=\"gb2312\"><TITLE>Zelvarin分析结果</TITLE></HEAD>\r\n"));
    for (const QString& finding : findings) EXPECT_TRUE(page.contains(finding));

    // No findings: exit 0 and a report with its header only. Errors: exit 2, nothing written.
    WriteScan(QStringLiteral("\"1\",\"10.0.0.7\",\"00-0A-E4-00-00-07\",\"\",\"\"\r\n"));
    r = zelvarin::testing::RunCli(
        {"report", "--scan", scan, "--db", db, "--format", "txt", "--output", txt});
    EXPECT_EQ(r.exitCode, 0);
    const struct {
        QStringList args;
        QString errPart;
    } errors[] = {
        {{"--format", "pdf", "--output", txt}, "--format"},
        {{"--format", "txt"}, "--output"},
        {{"--format", "txt", "--output", dir.filePath("no/such/dir/r.txt")}, "no/such/dir"},
    };
    // The error cases are an unknown format, no output path, and an output in a folder that does
    // not exist. Each must exit 2 and name its cause.
    for (const auto& e : errors) {
        r = zelvarin::testing::RunCli(QStringList{"report", "--scan", scan, "--db", db} + e.args);
        EXPECT_EQ(r.exitCode, 2) << e.errPart.toStdString();
        EXPECT_TRUE(r.err.contains(e.errPart)) << r.err.toStdString();
    }
}

// --json prints one JSON object per line, with kind, filed and text, in the same order as the
// plain findings.
TEST_F(CliCompare, JsonFindings) {
    const CliRun r = RunCli({"--scan", scan, "--db", db, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const char* kinds[] = {"ip-not-assigned", "ip-not-assigned", "mac-filed-with-other"};
    // filed holds the IP that the MAC is registered for, and is empty for the not-assigned
    // findings.
    const char* filed[] = {"", "", "10.0.0.6"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(o["kind"].toString(), kinds[i]) << i;
        EXPECT_EQ(o["filed"].toString(), filed[i]) << i;
        EXPECT_FALSE(o["text"].toString().isEmpty());
    }
}
