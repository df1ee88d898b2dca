/*
 * Sets up the tables of a register on either engine. InitRegister decides by location: a
 * postgresql URI is parsed and handed to InitServer, and anything else is treated as an SQLite
 * file, which is created if missing and then opened for recording. InitServer opens its own named
 * connection and sorts the database into one of three cases: already a register, holding foreign
 * tables of our names, or free of them. It creates or updates the schema only in the first and
 * last cases. RegisterTableNames supplies the names used for the clash check.
 */
#include "core/memory/register_setup.h"

#include "core/filing/database.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_schema.h"
#include "core/filing/postgres_engine.h"
#include "core/filing/register_watcher.h"
#include "core/filing/sql_dialect.h"
#include "core/memory/memory_database.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace zelvarin {

namespace {

// The connection is opened under a fresh name and removed before returning on every path after it
// opened, so one init leaves no connection behind.
DbResult InitServer(const PostgresTarget& target, QString* said) {
    const QString name = NewConnectionName(QStringLiteral("zelvarin-init"));
    if (DbResult r = OpenPostgresConnection(target, name); !r) return r;
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        MemoryStore memory(db);
        // A database counts as ours only with both schema_version and a filing table that passes
        // the Postgres check; one that has just one of them falls to the clash branch.
        const bool ours = HasTable(db, QStringLiteral("schema_version")) &&
                          CheckPostgresFilingTable(db, target.displayName()).ok();
        QStringList taken;
        for (const QString& table : RegisterTableNames())
            if (HasTable(db, table)) taken << table;
        // In both building branches the steps are chained on result, so the first failure stops
        // the rest, but *said is written anyway: callers must check the result before showing it.
        if (ours) {
            result = AddServerFilingIndexes(db);
            if (result) result = memory.ensureSchema();
            *said = QStringLiteral("数据库 ") + target.displayName() +
                    QStringLiteral(" 已是备案数据库，表结构已是最新。");
        } else if (!taken.isEmpty()) {
            // No statement has run at this point, and the notification step below is skipped for
            // this case, so the refused database really is untouched.
            result = DbResult::Error(
                kDbErrNoFilingTable,
                QStringLiteral("数据库 ") + target.displayName() +
                    QStringLiteral(" 中已有同名的表（") + taken.join(QStringLiteral("、")) +
                    QStringLiteral("），它们不是本程序建立的。数据库未作任何改动。"));
        } else {
            result = CreateFilingSchema(db);
            if (result) result = memory.ensureSchema();
            *said = QStringLiteral("已在数据库 ") + target.displayName() +
                    QStringLiteral(" 中建立备案表和记录用的表。");
        }
        // Windows refresh when another changes the register (LISTEN/NOTIFY).
        QSqlQuery q(db);
        // Notification statements run only where the schema was created or updated, and each runs
        // only while result is still ok, so the first failure is the one returned.
        if (ours || taken.isEmpty())
            for (const QString& sql : ChangeNotificationStatements())
                if (result && !q.exec(sql)) result = FromSqlError(q.lastError());
        // The query and the handle are released inside the block so that removeDatabase finds no
        // object still using the connection, which Qt would otherwise warn about.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace

const QStringList& RegisterTableNames() {
    // Built once on first call and shared by reference; the filing table comes first, followed by
    // the program's own tables.
    static const QStringList names{FilingTableName(),
                                   QStringLiteral("schema_version"),
                                   QStringLiteral("scan_runs"),
                                   QStringLiteral("sightings"),
                                   QStringLiteral("range_hosts"),
                                   QStringLiteral("run_changes"),
                                   QStringLiteral("incidents"),
                                   QStringLiteral("ignore_rules"),
                                   QStringLiteral("expected_online"),
                                   QStringLiteral("alert_outbox")};
    return names;
}

DbResult InitRegister(const QString& location, QString* said) {
    if (IsPostgresUri(location)) {
        QString error;
        const auto target = ParsePostgresUri(location, &error);
        if (!target) return DbResult::Error(kDbErrConnection, error);
        return InitServer(*target, said);
    }
    // Checked before CreateDatabaseFile runs, so the message can tell a new file from an existing
    // one.
    const bool existed = QFileInfo::exists(location);
    if (!existed)
        if (DbResult r = CreateDatabaseFile(location); !r) return r;
    MemoryConnection conn;
    if (DbResult r = conn.openForRecording(location); !r) return r;
    *said = (existed ? QStringLiteral("数据库文件“%1”的表结构已是最新。")
                     : QStringLiteral("已新建数据库文件“%1”。"))
                .arg(location);
    return {};
}

}  // namespace zelvarin
