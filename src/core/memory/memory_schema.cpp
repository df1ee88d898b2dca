/*
 * Creates and upgrades the memory tables through an ordered list of forward migration steps, and
 * records the version reached in a schema_version table. EnsureMemorySchema reads the stored
 * version. When that version is behind the length of the list, it runs every missing step and
 * rewrites the version inside one transaction, and returns before commit if a step fails. A
 * database without schema_version counts as version 0, whose step creates the base tables. Each
 * step's text is split on ";", and each statement is passed through TableDefinition for the
 * connection's dialect before it runs.
 */
#include "core/memory/memory_schema.h"

#include "core/filing/sql_dialect.h"
#include "core/memory/memory_sql.h"
#include "core/notify/outbox_store.h"

#include <QStringList>

namespace zelvarin {

namespace {

// Forward migrations: entry i takes the memory tables from version i to i + 1. New steps are
// appended; the schema's version is the length of this list.
const QStringList& Migrations() {
    // Migrate splits each step on ';', so no statement in a step may contain a ';' of its own. The
    // list is built once, on first use.
    static const QStringList kSteps{
        QStringLiteral(
            "CREATE TABLE scan_runs (id INTEGER PRIMARY KEY, at INTEGER NOT NULL,"
            " range_key TEXT NOT NULL, method TEXT NOT NULL, sensor TEXT NOT NULL DEFAULT '',"
            " answered INTEGER NOT NULL);"
            "CREATE INDEX scan_runs_range ON scan_runs (range_key, id);"
            "CREATE TABLE sightings (ip TEXT NOT NULL, mac TEXT NOT NULL,"
            " name TEXT NOT NULL DEFAULT '', workgroup TEXT NOT NULL DEFAULT '',"
            " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL,"
            " times_seen INTEGER NOT NULL, sensor TEXT NOT NULL DEFAULT '',"
            " PRIMARY KEY (ip, mac));"
            "CREATE INDEX sightings_mac ON sightings (mac);"
            "CREATE TABLE range_hosts (range_key TEXT NOT NULL, ip TEXT NOT NULL,"
            " mac TEXT NOT NULL, PRIMARY KEY (range_key, ip, mac));"
            "CREATE TABLE run_changes (id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL,"
            " kind TEXT NOT NULL, ip TEXT NOT NULL, mac TEXT NOT NULL,"
            " old_mac TEXT NOT NULL DEFAULT '');"
            "CREATE INDEX run_changes_run ON run_changes (run_id);"
            "CREATE TABLE incidents (id INTEGER PRIMARY KEY, kind TEXT NOT NULL,"
            " ip TEXT NOT NULL, mac TEXT NOT NULL, filed TEXT NOT NULL DEFAULT '',"
            " state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
            " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL,"
            " times_seen INTEGER NOT NULL, note TEXT NOT NULL DEFAULT '',"
            " sensor TEXT NOT NULL DEFAULT '');"
            // An incident is raised once: one live incident per identity.
            "CREATE UNIQUE INDEX incidents_live ON incidents (kind, ip, mac)"
            " WHERE state <> 'closed';"
            "CREATE INDEX incidents_live_address ON incidents (ip, mac) WHERE state <> 'closed';"
            "CREATE INDEX incidents_state ON incidents (state, last_seen);"
            "CREATE TABLE ignore_rules (id INTEGER PRIMARY KEY, match TEXT NOT NULL,"
            " first TEXT NOT NULL, last TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL DEFAULT '',"
            " until TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE expected_online (record_id INTEGER PRIMARY KEY,"
            " silent_runs INTEGER NOT NULL DEFAULT 0)"),
        // 1 -> 2: the outbox of notifications.
        OutboxSchemaStatements(),
        // 2 -> 3: how an ARP run got its answers (ArpSourceName); '' before and for others.
        QStringLiteral("ALTER TABLE scan_runs ADD COLUMN arp_source TEXT NOT NULL DEFAULT ''"),
        OutboxGivenUpStatements(),  // 3 -> 4: outbox entries given up
    };
    return kSteps;
}

int CurrentVersion() {
    // The version is the number of steps, so the four steps here make version 4.
    return int(Migrations().size());
}

DbResult VersionOf(const QSqlDatabase& db, int& version) {
    // version is reset first, so a database without schema_version reads as 0. An empty table
    // gives max() as NULL, which toInt() also reads as 0.
    version = 0;
    if (!HasMemorySchema(db)) return {};
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version"))) return Failed(q);
    if (q.next()) version = q.value(0).toInt();
    return {};
}

DbResult Migrate(const QSqlDatabase& db, int from) {
    QSqlQuery q(db);
    // schema_version is created only when starting from 0; IF NOT EXISTS leaves a table that is
    // already there.
    if (from == 0 &&
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT "
                               "NULL)")))
        return Failed(q);
    // Only the missing steps run. For example, from 2 it runs steps 2 and 3 and ends at 4.
    for (int step = from; step < CurrentVersion(); ++step)
        for (const QString& statement : Migrations().at(step).split(u';', Qt::SkipEmptyParts))
            if (!q.exec(TableDefinition(DialectOf(db), statement))) return Failed(q);
    // The table is emptied before the insert, so it holds a single row with the current version.
    if (DbResult r = Once(db, QStringLiteral("DELETE FROM schema_version"), {}); !r) return r;
    return Once(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                {CurrentVersion()});
}

}  // namespace

bool HasMemorySchema(const QSqlDatabase& db) {
    // Only the schema_version table marks the memory schema; other memory tables without it count
    // as no schema.
    return db.tables().contains(QStringLiteral("schema_version"));
}

DbResult EnsureMemorySchema(const QSqlDatabase& db) {
    int version = 0;
    if (DbResult r = VersionOf(db, version); !r) return r;
    // A stored version at or above the current one is left as it is; nothing is downgraded.
    if (version >= CurrentVersion()) return {};
    // Returning before commit() leaves the migration uncommitted, so a failed step does not leave
    // some steps applied and the version unchanged.
    Transaction tx(db);
    if (DbResult r = tx.begun(); !r) return r;
    if (DbResult r = Migrate(db, version); !r) return r;
    return tx.commit();
}

}  // namespace zelvarin
