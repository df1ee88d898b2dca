#include "core/filing/filing_schema.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/run_cli.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

using zelvarin::testing::CliRun;

CliRun ImportScan(const QStringList& args) {
    return zelvarin::testing::RunCli(QStringList{"import-scan"} + args);
}

class CliImportScan : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Any file name will do: the command does not insist on ipmac.mdb.
        db = dir.filePath("office filing.db");
        scan = dir.filePath("scan.ipm");
        WriteFile(scan, QStringEncoder("GBK").encode(QStringLiteral(
                            "\"1\",\"10.0.0.5\",\"00-0A-E4-00-00-05\",\"财务,1\",\"组\"\r\n"
                            "\"\",\"10.0.0.8\",\"IP无响应\",\"\",\"\"\r\n"
                            "\"2\",\"10.0.0.7\",\"00-0A-E4-00-00-05\",\"PC7\",\"WG\"\r\n")));
    }
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // IP, MAC, computer name and workgroup of every record, in ID order.
    QStringList Records() const {
        QStringList out;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "cli-import");
            d.setDatabaseName(db);
            if (d.open()) {
                QSqlQuery q(d);
                q.exec(
                    "select IP地址, MAC地址, 计算机名, 工作组名, 房间号 from 备案表 order by id");
                while (q.next())
                    out << QStringList{q.value(0).toString(), q.value(1).toString(),
                                       q.value(2).toString(), q.value(3).toString(),
                                       q.value(4).toString()}
                               .join('|');
            }
            d.close();
        }
        QSqlDatabase::removeDatabase("cli-import");
        return out;
    }
    void SetRoom(const QString& ip, const QString& room) const {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "cli-room");
            d.setDatabaseName(db);
            ASSERT_TRUE(d.open());
            QSqlQuery q(d);
            q.prepare("update 备案表 set 房间号=?, MAC地址='OLD' where IP地址=?");
            q.addBindValue(room);
            q.addBindValue(ip);
            ASSERT_TRUE(q.exec());
            d.close();
        }
        QSqlDatabase::removeDatabase("cli-room");
    }

    QTemporaryDir dir;
    QString db;
    QString scan;
};

TEST_F(CliImportScan, CreatesTheDatabaseThenOverwritesOrSkipsByTheKey) {
    ASSERT_FALSE(QFileInfo::exists(db));
    CliRun r = ImportScan({"--scan", scan, "--db", db});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("导入完毕!共导入:3条记录;\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ipmac.mdb")));
    EXPECT_EQ(Records(),
              (QStringList{"10.0.0.5|00-0A-E4-00-00-05|财务,1|组|", "10.0.0.8|IP无响应|||",
                           "10.0.0.7|00-0A-E4-00-00-05|PC7|WG|"}));

    // Overwrite by IP (the defaults) writes the MAC again and keeps the columns a scan does
    // not carry.
    SetRoom("10.0.0.5", "301");
    r = ImportScan({"--scan", scan, "--db", db});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("导入完毕!共导入:3条记录;\n"));
    EXPECT_EQ(Records().first(), "10.0.0.5|00-0A-E4-00-00-05|财务,1|组|301");
    EXPECT_EQ(Records().size(), 3);

    r = ImportScan({"--scan", scan, "--db", db, "--on-duplicate", "skip"});
    EXPECT_EQ(r.out, QStringLiteral("导入完毕!共导入:0条记录;\n"));

    // By MAC the record of 10.0.0.5, now filed with another MAC, is left alone; the first
    // and the third row both land on the record that carries their MAC.
    SetRoom("10.0.0.5", "302");
    r = ImportScan({"--key", "mac", "--scan", scan, "--db", db, "--on-duplicate", "overwrite"});
    EXPECT_EQ(r.out, QStringLiteral("导入完毕!共导入:3条记录;\n"));
    EXPECT_EQ(Records(), (QStringList{"10.0.0.5|OLD|财务,1|组|302", "10.0.0.8|IP无响应|||",
                                      "10.0.0.7|00-0A-E4-00-00-05|PC7|WG|"}));
}

TEST_F(CliImportScan, ErrorsExitTwoWithTheReasonAndWriteNothing) {
    const QString notDb = dir.filePath("text.mdb");
    WriteFile(notDb, "this is not a database, and it is long enough to have a header........");
    const QString badScan = dir.filePath("bad.ipm");
    WriteFile(badScan,
              "\"1\",\"10.0.0.5\",\"00-0A-E4-00-00-05\",\"\",\"\"\r\n\"2\",\"10.0.0.6\"\r\n");
    const struct {
        const char* name;
        QStringList args;
        QString errPart;
    } cases[] = {
        {"database refused", {"--scan", scan, "--db", notDb}, "text.mdb"},
        {"database in a folder that does not exist",
         {"--scan", scan, "--db", dir.filePath("none/ipmac.mdb")},
         "none/ipmac.mdb"},
        {"scan file missing", {"--scan", dir.filePath("none.ipm"), "--db", db}, "none.ipm"},
        {"scan file malformed", {"--scan", badScan, "--db", db}, "第2行"},
    };
    for (const auto& c : cases) {
        const CliRun r = ImportScan(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_TRUE(r.err.contains(c.errPart)) << c.name << ": " << r.err.toStdString();
    }
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("this is not a database"));
    // A bad scan file is refused before the database is touched.
    EXPECT_FALSE(QFileInfo::exists(db));
}

// A scan of `count` machines, every one with the computer name `prefix` + its number.
QByteArray ScanOf(int count, const char* prefix) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\"%1\",\"10.1.%2.%3\",\"02-00-00-00-%4-%5\",\"%6%1\",\"WG\"\r\n")
                    .arg(i + 1)
                    .arg(i / 250)
                    .arg(i % 250 + 1)
                    .arg(i / 256, 2, 16, QLatin1Char('0'))
                    .arg(i % 256, 2, 16, QLatin1Char('0'))
                    .arg(QString::fromLatin1(prefix));
    return text.toLatin1();
}

// The database is compacted again and again while an import overwrites every record: the
// number of rows the import says it filed is the number the database holds afterwards.
TEST_F(CliImportScan, ARowReportedFiledSurvivesCompactionsDuringTheImport) {
    constexpr int kRows = 3000;
    WriteFile(scan, ScanOf(kRows, "OLD-"));
    ASSERT_EQ(ImportScan({"--scan", scan, "--db", db}).exitCode, 0);
    const QString again = dir.filePath("again.ipm");
    WriteFile(again, ScanOf(kRows, "NEW-"));

    QProcess import;
    import.start(QStringLiteral(ZELVARIN_CLI),
                 {"import-scan", "--scan", again, "--db", db, "--key", "mac"});
    ASSERT_TRUE(import.waitForStarted(10000));
    int compactions = 0, compacted = 0;
    QElapsedTimer clock;
    clock.start();
    while (import.state() != QProcess::NotRunning && compactions < 200 && clock.elapsed() < 60000) {
        const CliRun r = zelvarin::testing::RunCli({"db", "compact", "--db", db});
        ++compactions;
        compacted += r.exitCode == 0;
        // Refused while the import holds the database: allowed, the database is unchanged.
        EXPECT_TRUE(r.exitCode == 0 || r.err.contains("locked")) << r.err.toStdString();
        import.waitForFinished(20);
    }
    if (import.state() != QProcess::NotRunning) {
        ASSERT_TRUE(import.waitForFinished(60000));
    }
    const QString out = QString::fromUtf8(import.readAllStandardOutput());
    const QString err = QString::fromUtf8(import.readAllStandardError());
    ASSERT_EQ(import.exitCode(), 0) << err.toStdString();
    EXPECT_GE(compacted, 1) << compactions << " compactions";
    EXPECT_EQ(out, QStringLiteral("导入完毕!共导入:%1条记录;\n").arg(kRows));

    const QStringList records = Records();
    ASSERT_EQ(records.size(), kRows);
    EXPECT_EQ(records.filter("|NEW-").size(), kRows) << compactions << " compactions";
}

}  // namespace
