// A register copied between the engines keeps every table of ours, the alert outbox included;
// the list of those tables is the one a fresh register holds, and the server numbers new rows
// after the copied ones.
#include "core/memory/register_copy.h"
#include "common/engine_fixture.h"
#include "common/qt_gtest.h"
#include "core/memory/memory_database.h"
#include "core/memory/register_setup.h"
#include "core/notify/outbox_store.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zelvarin {
namespace {

using testing::EngineTest;
using testing::RegisterConnection;

const QDateTime kAt = QDateTime::fromSecsSinceEpoch(1790000000);

// Every row of a table as text, sorted; each row names its columns.
QStringList Rows(const QString& location, const QString& table) {
    RegisterConnection conn(location);
    QSqlQuery q(conn.db());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) << table.toStdString();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.record().fieldName(i) + u'=' +
                          (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join(u'|');
    }
    rows.sort();
    return rows;
}

void Exec(const QString& location, const QStringList& statements) {
    RegisterConnection conn(location);
    QSqlQuery q(conn.db());
    for (const QString& sql : statements) EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
}

// A check that saw an unfiled host at ip: an incident opens, with a notification for mail and
// one for a webhook in the outbox.
void RecordStranger(const QString& location, const QString& ip) {
    MemoryConnection conn;
    ASSERT_TRUE(conn.openForRecording(location).ok());
    OutboxWriter outbox({}, {QStringLiteral("mail"), QStringLiteral("webhook")});
    MemoryStore store = conn.store();
    store.setOpenedIncidentsWriter(&outbox);
    const QString mac =
        QStringLiteral("02-00-00-00-00-") + ip.section(u'.', 3).rightJustified(2, u'0');
    ScanRunRecord run;
    run.at = kAt;
    run.rangeKey = QStringLiteral("10.0.0.1-9");
    run.method = QStringLiteral("udp137");
    run.rows = {{QStringLiteral("1"), ip, mac, QStringLiteral("PC"), QStringLiteral("WG")}};
    ComparisonRecord comparison;
    comparison.at = kAt;
    comparison.findings = {{FindingKind::MacNotFiled, mac, ip, QString()}};
    comparison.compared = {{ip, mac}};
    const DbResult r = store.recordCheck(&run, &comparison);
    ASSERT_TRUE(r.ok()) << r.description().toStdString();
}

class RegisterTables : public EngineTest {};

// A table a later version adds and the list forgets would be left behind by copies and
// backups: the list must name exactly what a register holds once it has recorded.
TEST_P(RegisterTables, NameEveryTableAFreshRegisterHolds) {
    RecordStranger(location(), QStringLiteral("10.0.0.9"));
    RegisterConnection conn(location());
    QStringList held;
    for (const QString& t : conn.db().tables(QSql::Tables))
        if (!t.startsWith(QLatin1String("sqlite_"))) held << t;
    QStringList listed = RegisterTableNames();
    held.sort();
    listed.sort();
    EXPECT_EQ(held, listed);
}

ZELVARIN_ON_BOTH_ENGINES(RegisterTables);

class RegisterCopy : public testing::ServerAndFolderTest {
  protected:
    QString initialised(const QString& location) {
        QString said;
        const DbResult r = InitRegister(location, &said);
        EXPECT_TRUE(r.ok()) << r.description().toStdString();
        return location;
    }
};

// Undelivered notifications move with the register, and the server's sequences continue
// after the copied IDs, so the next recording there neither collides nor loses an entry; a
// backup of the server register keeps them too.
TEST_F(RegisterCopy, TheOutboxMovesAndTheServerNumbersOnAfterIt) {
    const QString source = initialised(file("source.mdb"));
    RecordStranger(source, QStringLiteral("10.0.0.8"));
    RecordStranger(source, QStringLiteral("10.0.0.9"));
    Exec(source,
         {QStringLiteral("UPDATE alert_outbox SET delivered_at = 1790000100 WHERE id = 1")});
    ASSERT_EQ(Rows(source, QStringLiteral("alert_outbox")).size(), 4);

    const QString server = initialised(server_->freshDatabase());
    QVector<TableCopy> copied;
    DbResult r = CopyRegister(source, server, &copied);
    ASSERT_TRUE(r.ok()) << r.description().toStdString();
    const auto outbox = std::find_if(copied.begin(), copied.end(), [](const TableCopy& t) {
        return t.table == QLatin1String("alert_outbox");
    });
    ASSERT_NE(outbox, copied.end());
    EXPECT_EQ(outbox->rows, 4);
    for (const QString& table : RegisterTableNames()) {
        if (table != QLatin1String("schema_version")) {
            EXPECT_EQ(Rows(server, table), Rows(source, table)) << table.toStdString();
        }
    }

    RecordStranger(server, QStringLiteral("10.0.0.7"));
    RegisterConnection conn(server);
    QSqlQuery q(conn.db());
    for (const char* table : {"alert_outbox", "incidents", "scan_runs"}) {
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*), count(DISTINCT id), max(id) FROM ") +
                           QString::fromLatin1(table)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0), q.value(1)) << table;
        EXPECT_EQ(q.value(0).toLongLong(), q.value(2).toLongLong()) << table;
    }

    QString backup;
    r = BackupServerRegister(server, dir_.path(), kAt, &backup);
    ASSERT_TRUE(r.ok()) << r.description().toStdString();
    EXPECT_EQ(Rows(backup, QStringLiteral("alert_outbox")).size(), 6);
    EXPECT_EQ(Rows(backup, QStringLiteral("alert_outbox")),
              Rows(server, QStringLiteral("alert_outbox")));
    server_->dropDatabase(server);
}

// Names are quoted with their quotes doubled on both engines; a target of a later version, with
// a column the source lacks, takes the source's columns and keeps its default for the other.
TEST_F(RegisterCopy, QuotedNamesAndTheSourcesOwnColumns) {
    const QString source = initialised(file("source.mdb"));
    const QString server = initialised(server_->freshDatabase());
    const QString quotedColumn = QStringLiteral("\"say \"\"hi\"\"\"");  // say "hi"
    {
        MemoryConnection conn;
        ASSERT_TRUE(conn.openForRecording(source).ok());
        IgnoreRule rule;
        rule.first = QStringLiteral("02-00-00-00-00-01");
        ASSERT_TRUE(conn.store().addIgnoreRule(rule).ok());
    }
    const QString add = QStringLiteral("ALTER TABLE ignore_rules ADD COLUMN ") + quotedColumn;
    Exec(source, {add + QStringLiteral(" TEXT"), QStringLiteral("UPDATE ignore_rules SET ") +
                                                     quotedColumn + QStringLiteral(" = 'x\"y'")});
    Exec(server, {add + QStringLiteral(" TEXT"),
                  QStringLiteral("ALTER TABLE ignore_rules ADD COLUMN later TEXT NOT NULL "
                                 "DEFAULT 'new'")});

    QVector<TableCopy> copied;
    const DbResult r = CopyRegister(source, server, &copied);
    ASSERT_TRUE(r.ok()) << r.description().toStdString();
    RegisterConnection conn(server);
    QSqlQuery q(conn.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ") + quotedColumn +
                       QStringLiteral(", later FROM ignore_rules")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "x\"y");
    EXPECT_EQ(q.value(1).toString(), "new");
    server_->dropDatabase(server);
}

class CopyTarget : public EngineTest {};

// A notification waiting in the target's outbox is something a copy would mix with the
// source's: refused like rows in any other table of ours, and the target left as it was.
TEST_P(CopyTarget, WhoseOutboxHoldsRowsIsRefused) {
    {
        RegisterConnection conn(location());
        ASSERT_TRUE(OutboxStore(conn.db())
                        .addDigest(QByteArrayLiteral("{}"), {QStringLiteral("mail")}, kAt)
                        .ok());
    }
    QTemporaryDir other;
    const QString source = other.filePath(QStringLiteral("source.mdb"));
    QString said;
    ASSERT_TRUE(InitRegister(source, &said).ok());
    RecordStranger(source, QStringLiteral("10.0.0.9"));

    QVector<TableCopy> copied;
    const DbResult r = CopyRegister(source, location(), &copied);
    EXPECT_EQ(r.number(), kDbErrNotEmpty);
    EXPECT_TRUE(r.description().contains(QStringLiteral("“alert_outbox”")))
        << r.description().toStdString();
    EXPECT_EQ(Rows(location(), QStringLiteral("incidents")), QStringList());
    EXPECT_EQ(Rows(location(), QStringLiteral("alert_outbox")).size(), 1);
}

ZELVARIN_ON_BOTH_ENGINES(CopyTarget);

}  // namespace
}  // namespace zelvarin
