// A register shared on a PostgreSQL server: db init and db copy between the engines, and the
// server's roles as the program meets them.
#include "core/filing/database.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_store.h"
#include "core/filing/postgres_engine.h"
#include "core/memory/memory_database.h"
#include "core/memory/register_setup.h"
#include "core/notify/outbox_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/engine_fixture.h"
#include "common/qt_gtest.h"
#include "common/run_cli.h"

namespace zelvarin {
namespace {

using zelvarin::testing::CliRun;
using zelvarin::testing::PostgresServer;
using zelvarin::testing::RunCli;

// A check by `sensor` that saw one unfiled host: its run and comparison.
void OneCheck(const QString& sensor, ScanRunRecord* run, ComparisonRecord* comparison) {
    run->at = QDateTime::fromSecsSinceEpoch(1790000000);
    run->rangeKey = QStringLiteral("10.0.0.1-9");
    run->method = QStringLiteral("udp137");
    run->sensor = sensor;
    run->rows = {{"1", "10.0.0.9", "02-00-00-00-00-09", "PC9", "WG"}};
    comparison->at = run->at;
    comparison->findings = {{FindingKind::MacNotFiled, "02-00-00-00-00-09", "10.0.0.9", ""}};
    comparison->compared = {{"10.0.0.9", "02-00-00-00-00-09"}};
    comparison->sensor = sensor;
}

class CliRegister : public zelvarin::testing::ServerAndFolderTest {
  protected:
    // Every row of every table of the register, sorted, as text: what a copy must keep.
    static QStringList Dump(const QString& location) {
        QStringList rows;
        const QString name = NewConnectionName(QStringLiteral("dump"));
        {
            QSqlDatabase db;
            if (location.startsWith(QLatin1String("postgresql://"))) {
                QString error;
                EXPECT_TRUE(OpenPostgresConnection(*ParsePostgresUri(location, &error), name).ok());
                db = QSqlDatabase::database(name, false);
            } else {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(location);
                EXPECT_TRUE(db.open());
            }
            for (const QString& table : RegisterTableNames()) {
                if (table == QLatin1String("schema_version")) continue;
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) continue;
                while (q.next()) {
                    QStringList values{table};
                    for (int i = 0; i < q.record().count(); ++i)
                        values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
                    rows << values.join(u'|');
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        rows.sort();
        return rows;
    }

    // A register on SQLite with records and the history of one check.
    void fillSqlite(const QString& path) {
        QString said;
        ASSERT_TRUE(InitRegister(path, &said).ok());
        SetDatabaseFile(path);
        for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
            FilingRecord r;
            r.values[1] = QString::fromLatin1(ip);
            r.values[2] = QStringLiteral("02-00-00-00-00-0") + QString::fromLatin1(ip).right(1);
            r.values[16] = QStringLiteral("备注 '\"");
            ASSERT_TRUE(ProgramFilingStore().add(r));
        }
        ASSERT_TRUE(ProgramFilingStore().remove({QStringLiteral("2")}));  // a gap in the IDs
        SetDatabaseFile(QString());
        MemoryConnection conn;
        ASSERT_TRUE(conn.openForRecording(path).ok());
        ScanRunRecord run;
        ComparisonRecord comparison;
        OneCheck(QStringLiteral("s1"), &run, &comparison);
        // Its incident waits in the outbox, to be announced wherever the register goes.
        OutboxWriter outbox({}, {QStringLiteral("mail")});
        MemoryStore store = conn.store();
        store.setOpenedIncidentsWriter(&outbox);
        ASSERT_TRUE(store.recordCheck(&run, &comparison).ok());
    }
};

TEST_F(CliRegister, InitMakesTheTablesOnceAndRefusesForeignOnes) {
    const QString fresh = server_->freshDatabase();
    CliRun r = RunCli({"db", "init", "--db", fresh});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({"db", "init", "--db", fresh});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("已是最新")) << r.out.toStdString();

    const QString foreign = server_->freshDatabase();
    ASSERT_TRUE(
        server_->superuser({"CREATE TABLE incidents (x integer)"}, foreign.section(u'/', -1)));
    r = RunCli({"db", "init", "--db", foreign});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("（incidents）")) << r.err.toStdString();
    EXPECT_EQ(Dump(foreign), QStringList());  // nothing was made beside it
    r = RunCli({"incidents", "--db", foreign});
    EXPECT_EQ(r.exitCode, 2) << "a foreign table is never read as ours";

    r = RunCli({"db", "init", "--db", "postgresql://admin:hunter2@127.0.0.1/x"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.contains("hunter2")) << r.err.toStdString();

    // A server beyond loopback (unreachable from the test's namespace): a weaker mode named in
    // the URI is said before connecting; verify-full, the default there, says nothing.
    r = RunCli({"incidents", "--db", "postgresql://u@192.0.2.1/x?sslmode=require"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("警告：与服务器 192.0.2.1 的连接使用 sslmode=require"))
        << r.err.toStdString();
    r = RunCli({"incidents", "--db", "postgresql://u@192.0.2.1/x"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.contains("警告")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("verify-full") || r.err.contains("无法连接")) << r.err.toStdString();
}

// SQLite -> PostgreSQL -> SQLite gives the same rows, each copy checked by counts and
// checksums; a target that already holds rows is refused.
// libpq fills in what a connection string leaves out from PG* variables: none of them may move
// a connection away from the server and mode the URI names.
TEST_F(CliRegister, TheEnvironmentCannotRedirectAConnection) {
    struct Case {
        const char* what;
        const char* variable;
        PostgresServer::Reach reach;
    };
    const Case cases[] = {
        {"an address that overrides the host named", "PGHOSTADDR=203.0.113.1",
         PostgresServer::Reach::Socket},
        {"a TLS mode the server cannot give (libpq uses none on a socket)", "PGSSLMODE=require",
         PostgresServer::Reach::Loopback},
        {"a service that does not exist", "PGSERVICE=zelvarin-nowhere",
         PostgresServer::Reach::Socket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fresh = server_->freshDatabase(c.reach);
        const CliRun r = RunCli({"db", "init", "--db", fresh}, 30000,
                                {QStringLiteral("env"), QString::fromLatin1(c.variable)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // No host in the URI: this machine's socket, never the server PGHOST names.
    const CliRun r =
        RunCli({"db", "init", "--db",
                QStringLiteral("postgresql://postgres@:%1/nothing").arg(server_->port())},
               30000, {QStringLiteral("env"), QStringLiteral("PGHOST=203.0.113.1")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(r.err.contains(QStringLiteral("203.0.113.1"))) << r.err.toStdString();
}

TEST_F(CliRegister, CopyRoundTripKeepsEveryRow) {
    const QString source = file("source.mdb");
    fillSqlite(source);
    const QString server = server_->freshDatabase();
    ASSERT_EQ(RunCli({"db", "init", "--db", server}).exitCode, 0);

    CliRun r = RunCli({"db", "copy", "--from", source, "--to", server});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.outLines();
    ASSERT_EQ(lines.size(), RegisterTableNames().size() - 1);
    EXPECT_TRUE(lines[0].startsWith("备案表\t2\t")) << lines[0].toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^alert_outbox\t1\t")).size(), 1)
        << r.out.toStdString();

    const QString back = file("back.mdb");
    r = RunCli({"db", "copy", "--from", server, "--to", back});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines(), lines);  // the same counts and checksums on every side
    EXPECT_EQ(Dump(back), Dump(source));
    EXPECT_EQ(Dump(server), Dump(source));

    // The server numbers new records after the copied ones.
    const auto target = ParsePostgresUri(server, nullptr);
    PostgresFilingEngine engine(*target);
    FilingRecord added;
    added.values[1] = QStringLiteral("10.0.0.4");
    ASSERT_TRUE(FilingStore(engine).add(added));
    EXPECT_EQ(added.id(), "4");

    r = RunCli({"db", "copy", "--from", source, "--to", server});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("已有数据")) << r.err.toStdString();
    r = RunCli({"db", "copy", "--from", source, "--to", back});
    EXPECT_EQ(r.exitCode, 2);

    // A register that never recorded anything copies its filing table alone.
    const QString plain = file("plain.mdb");
    ASSERT_TRUE(CreateDatabaseFile(plain).ok());
    const QString second = server_->freshDatabase();
    ASSERT_EQ(RunCli({"db", "init", "--db", second}).exitCode, 0);
    r = RunCli({"db", "copy", "--from", plain, "--to", second});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().size(), 1);
}

// The sensor role reads the register and records what it saw; the register itself it may
// not change, and it is told so in words.
TEST_F(CliRegister, TheSensorRoleIsRefusedOnTheFilingTable) {
    const QString uri = server_->freshDatabase();
    const QString database = uri.section(u'/', -1);
    ASSERT_EQ(RunCli({"db", "init", "--db", uri}).exitCode, 0);
    QFile roles(QStringLiteral(ZELVARIN_ROLES_SQL));
    ASSERT_TRUE(roles.open(QIODevice::ReadOnly));
    ASSERT_TRUE(server_->superuser(
        {QString::fromUtf8(roles.readAll()), "CREATE ROLE sensor_a LOGIN IN ROLE zelvarin_sensor",
         "CREATE ROLE admin_a LOGIN IN ROLE zelvarin_admin"},
        database));
    const QString sensor = server_->uri(database, QStringLiteral("sensor_a"));
    const QString admin = server_->uri(database, QStringLiteral("admin_a"));

    const auto asSensor = ParsePostgresUri(sensor, nullptr);
    PostgresFilingEngine sensorEngine(*asSensor);
    FilingRecord record;
    record.values[1] = QStringLiteral("10.0.0.8");
    const DbResult refused = FilingStore(sensorEngine).add(record);
    EXPECT_EQ(refused.number(), kDbErrNoPermission);
    EXPECT_TRUE(refused.description().startsWith("当前数据库用户的角色无权进行这一操作"))
        << refused.description().toStdString();
    QVector<FilingRecord> all;
    EXPECT_TRUE(FilingStore(sensorEngine).records(all).ok());

    const auto asAdmin = ParsePostgresUri(admin, nullptr);
    PostgresFilingEngine adminEngine(*asAdmin);
    ASSERT_TRUE(FilingStore(adminEngine).add(record).ok());
    EXPECT_EQ(FilingStore(sensorEngine).remove({record.id()}).number(), kDbErrNoPermission);

    MemoryConnection conn;
    ASSERT_TRUE(conn.openForRecording(sensor).ok());
    ScanRunRecord run;
    ComparisonRecord comparison;
    OneCheck(QStringLiteral("sensor_a"), &run, &comparison);
    const DbResult recorded = conn.store().recordCheck(&run, &comparison);
    EXPECT_TRUE(recorded.ok()) << recorded.description().toStdString();
    IgnoreRule rule;
    rule.first = QStringLiteral("02-00-00-00-00-09");
    EXPECT_EQ(conn.store().addIgnoreRule(rule).number(), kDbErrNoPermission);

    // The command line says the same.
    const QString scan = file("one.ipm");
    QFile f(scan);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"1\",\"10.0.0.7\",\"02-00-00-00-00-07\",\"PC7\",\"WG\"\r\n");
    f.close();
    const CliRun r = RunCli({"import-scan", "--scan", scan, "--db", sensor});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("zelvarin_admin")) << r.err.toStdString();
}

}  // namespace
}  // namespace zelvarin
