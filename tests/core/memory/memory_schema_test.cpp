/*
 * Checks that opening a register for recording creates the memory tables and brings older ones
 * forward to the current schema version on each engine. It does this by rolling a fresh register
 * back with SQL and reopening it. It also checks that a read-only database file is refused for
 * recording and left byte-for-byte unchanged.
 */
#include "common/filing_fixture.h"
#include "common/memory_fixture.h"
#include "common/read_only_folder.h"

#include <QSqlQuery>

namespace zelvarin::testing {
namespace {

// The memory tables made and migrated forward on either engine.
class MemorySchemaTest : public MemoryTest {
  public:
    // Reads the single row of schema_version, returns -1 when there is no row, and flags a second
    // row as a failure.
    int version() {
        QSqlQuery q(store().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT version FROM schema_version")));
        const int v = q.next() ? q.value(0).toInt() : -1;
        EXPECT_FALSE(q.next()) << "one row only";
        return v;
    }
    QStringList tables() {
        // Sorted so two snapshots compare equal whatever order the driver lists the tables in.
        QStringList names = store().database().tables();
        names.sort();
        return names;
    }
};

TEST_P(MemorySchemaTest, RecordingBringsTheTablesUpToDate) {
    struct Case {
        const char* what;
        QStringList statements;  // run on a current register before it is opened again
    };
    const Case cases[] = {
        {"a current register is left as it is", {}},
        {"a register from before the outbox gets it",
         {"DROP TABLE alert_outbox", "ALTER TABLE scan_runs DROP COLUMN arp_source",
          "UPDATE schema_version SET version = 1"}},
        {"a register from before runs said how ARP got its answers",
         {"ALTER TABLE scan_runs DROP COLUMN arp_source",
          "ALTER TABLE alert_outbox DROP COLUMN given_up_at",
          "UPDATE schema_version SET version = 2"}},
    };
    // The version and table list of a freshly recorded register are what every downgraded case
    // must come back to.
    const int current = version();
    const QStringList made = tables();
    ASSERT_GE(current, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh register and closes the fixture connection. The downgrade
        // statements then run on their own connection, which the inner scope closes before the
        // register is reopened for recording.
        fresh();
        conn_.close();
        {
            RegisterConnection own(location());
            QSqlQuery q(own.db());
            for (const QString& sql : c.statements) EXPECT_TRUE(q.exec(sql)) << qPrintable(sql);
        }
        ASSERT_TRUE(conn_.openForRecording(location()).ok());
        EXPECT_EQ(version(), current);
        EXPECT_EQ(tables(), made);
        ASSERT_TRUE(store().ensureSchema().ok()) << "harmless when current";
        EXPECT_EQ(version(), current);
    }
}

ZELVARIN_ON_BOTH_ENGINES(MemorySchemaTest);

TEST(MemoryReadOnly, AReadOnlyDatabaseIsNeverRecordedInto) {
    ReadOnlyFolder folder;
    // A non-empty reason from ReadOnlyFolder skips the test instead of failing it.
    if (!folder.unavailable().empty()) GTEST_SKIP() << folder.unavailable();
    SetDatabaseFolder(folder.path());
    ASSERT_TRUE(OpenDB());
    CloseDB();
    SetDatabaseFolder(QString());
    const QString path = folder.filePath(QStringLiteral("ipmac.mdb"));
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_TRUE(folder.makeReadOnly());
    MemoryConnection conn;
    const DbResult refused = conn.openForRecording(path);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.number(), kDbErrReadOnly);
    // Reading the memory of a database never recorded into gives empty lists.
    ASSERT_TRUE(conn.openForReading(path).ok());
    EXPECT_FALSE(conn.store().hasSchema());
    conn.close();
    EXPECT_EQ(bytes(), before);
    folder.makeWritable();
}

}  // namespace
}  // namespace zelvarin::testing
