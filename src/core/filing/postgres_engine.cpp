/*
 * Connects to the filing table on a PostgreSQL server through Qt's QPSQL driver.
 * OpenPostgresConnection registers a named connection and opens it; on failure it removes the
 * registration again. PostgresFilingEngine keeps one connection name for its life and closes any
 * earlier connection at each open(). It compares the table's columns with FilingColumns() on its
 * first successful open only. close() touches Qt's registry only while open_ says a connection is
 * held.
 */
#include "core/filing/postgres_engine.h"

#include "core/filing/filing_schema.h"
#include "core/filing/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <mutex>

namespace zelvarin {

QString NewConnectionName(const QString& prefix) {
    // Atomic so engines built on different threads never share a suffix: the prefix gets -0, then
    // -1, and so on.
    static std::atomic<int> serial{0};
    return prefix + QStringLiteral("-%1").arg(serial++);
}

DbResult OpenPostgresConnection(const PostgresTarget& target, const QString& connectionName) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return DbResult::Error(kDbErrConnection,
                               QStringLiteral("缺少 Qt 的 PostgreSQL 驱动（QPSQL，软件包 "
                                              "libqt6sql6-psql），无法连接 ") +
                                   target.displayName());
    // The programs clear it at start; a test or another user of the core gets it here.
    static std::once_flag cleared;
    // ClearLibpqEnvironment runs once per process, before the first connection is registered, even
    // when several threads open at once.
    std::call_once(cleared, ClearLibpqEnvironment);
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setDatabaseName(target.database);
        db.setUserName(target.user);
        db.setConnectOptions(target.connectOptions());
        if (!db.open()) {
            result = DbResult::Error(kDbErrConnection,
                                     QStringLiteral("无法连接数据库 ") + target.displayName() +
                                         QStringLiteral("：") + db.lastError().text().trimmed());
        }
    }
    // On failure nothing stays registered under the name, so the same name can be used for the
    // next attempt.
    if (!result) QSqlDatabase::removeDatabase(connectionName);
    return result;
}

DbResult CheckPostgresFilingTable(const QSqlDatabase& db, const QString& displayName) {
    QSqlQuery q(db);
    // Straight from the catalog: the information schema's views cost a fresh connection
    // some 15 ms.
    q.prepare(
        QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = "
                       "to_regclass(quote_ident(current_schema()) || '.' || quote_ident(?)) "
                       "AND attnum > 0 AND NOT attisdropped ORDER BY attnum"));
    // The name is bound and quoted on the server by quote_ident. to_regclass gives NULL for a
    // missing table, so the query returns no rows instead of an error.
    q.addBindValue(FilingTableName());
    if (!q.exec()) return FromSqlError(q.lastError());
    QStringList columns;
    while (q.next()) columns << q.value(0).toString();
    if (columns.isEmpty())
        return DbResult::Error(kDbErrNotInitialised,
                               QStringLiteral("数据库 ") + displayName +
                                   QStringLiteral(" 中没有备案表：请先运行 zelvarin-cli db init "
                                                  "--db ") +
                                   displayName);
    // The lists are compared element by element, so names and order must both match; the right
    // columns in another order are refused too.
    if (columns != FilingColumns())
        return DbResult::Error(kDbErrNoFilingTable,
                               QStringLiteral("数据库 ") + displayName +
                                   QStringLiteral(" 中表“备案表”的列与备案记录的十七列不符"));
    return {};
}

PostgresFilingEngine::PostgresFilingEngine(PostgresTarget target)
    : target_(std::move(target)),
      connectionName_(NewConnectionName(QStringLiteral("zelvarin-pg"))) {}

PostgresFilingEngine::~PostgresFilingEngine() {
    close();
}

DbResult PostgresFilingEngine::open(DbAccess) {
    // An earlier connection is dropped first, so the name is never registered twice.
    close();
    if (DbResult r = OpenPostgresConnection(target_, connectionName_); !r) return r;
    open_ = true;
    // The table's shape does not change under a running program: checked on the first action.
    if (!schemaChecked_) {
        // On a mismatch the connection is closed and schemaChecked_ stays false, so the next open
        // checks again.
        if (DbResult r = CheckPostgresFilingTable(connection(), target_.displayName()); !r) {
            close();
            return r;
        }
        schemaChecked_ = true;
    }
    return {};
}

QSqlDatabase PostgresFilingEngine::connection() const {
    // With false the handle is looked up without being opened; an unregistered name gives an
    // invalid handle.
    return QSqlDatabase::database(connectionName_, false);
}

void PostgresFilingEngine::close() {
    // Only an open connection touches Qt's registry, which may already be gone at exit.
    if (!open_) return;
    open_ = false;
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
}

DbResult PostgresFilingEngine::checkWritable() const {
    // Always success: the server decides on each statement whether the login may write.
    return {};
}

}  // namespace zelvarin
