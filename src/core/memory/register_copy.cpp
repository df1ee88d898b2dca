/*
 * Copies the filing table, and any other register tables present, from one database to another
 * (either an SQLite file or a PostgreSQL server), then verifies the copy. CopyRegister opens the
 * source read-only through Side, creates or checks the target, refuses a target that already holds
 * rows, and brings the target's tables up to date with InitRegister. It then copies each table's
 * source columns inside one target transaction and, on a server, moves the ID sequences past the
 * copied IDs. After committing, it measures every table on both sides with a row count and an
 * order-free checksum and fails on any difference. BackupServerRegister uses it to copy a server
 * register into a fresh backup file.
 */
#include "core/memory/register_copy.h"

#include "core/filing/database.h"
#include "core/filing/database_maintenance.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_schema.h"
#include "core/filing/postgres_engine.h"
#include "core/filing/sql_dialect.h"
#include "core/memory/register_setup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <algorithm>

namespace zelvarin {

namespace {

// A connection of the copy's own on either engine; closed and removed with it.
class Side {
  public:
    ~Side() {
        // A Side that never opened, or whose open cleared its name, has no connection to remove.
        if (name_.isEmpty()) return;
        // The connection is closed through a temporary handle before removeDatabase drops the
        // name.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // readOnly matters only for SQLite files. A server location is opened the same way either way,
    // and its filing table is checked once connected.
    DbResult open(const QString& location, bool readOnly) {
        name_ = NewConnectionName(QStringLiteral("zelvarin-copy"));
        if (IsPostgresUri(location)) {
            QString error;
            const auto target = ParsePostgresUri(location, &error);
            if (!target) {
                name_.clear();
                return DbResult::Error(kDbErrConnection, error);
            }
            DbResult r = OpenPostgresConnection(*target, name_);
            if (!r) name_.clear();
            if (r) r = CheckPostgresFilingTable(db(), target->displayName());
            return r;
        }
        if (!readOnly) {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            d.setDatabaseName(location);
            // Here the name is kept, so the destructor still removes the connection added above.
            if (!d.open()) return FromSqlError(d.lastError());
            return {};
        }
        DbResult r = OpenReadOnlyConnection(location, name_);
        if (!r) name_.clear();
        return r;
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  private:
    QString name_;
};

// The tables of ours present on the source. A source that never recorded anything has the
// filing table alone.
QStringList TablesToCopy(const QSqlDatabase& source) {
    // The filing table is always copied and always first.
    QStringList tables{FilingTableName()};
    if (!HasTable(source, QStringLiteral("schema_version"))) return tables;
    // schema_version is never copied; the target's own is left as it is.
    for (const QString& t : RegisterTableNames())
        if (t != FilingTableName() && t != QLatin1String("schema_version") && HasTable(source, t))
            tables << t;
    return tables;
}

// The source's columns of a table, in order: what is copied and verified. A target of a later
// version may have more, which keep their defaults. Read from the catalog: Qt's SQLite driver
// drops the double quotes from the names a result reports.
DbResult ColumnsOf(const QSqlDatabase& db, const QString& table, QStringList* columns) {
    QSqlQuery q(db);
    // On the server, attnum > 0 skips system columns and attisdropped skips dropped ones. On
    // SQLite, cid gives the declared order.
    const QString sql = DialectOf(db) == SqlDialect::Postgres
                            ? QStringLiteral(
                                  "SELECT attname FROM pg_attribute WHERE attrelid = CAST(? AS "
                                  "regclass) AND attnum > 0 AND NOT attisdropped ORDER BY attnum")
                            : QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    if (!q.prepare(sql)) return FromSqlError(q.lastError());
    // The server's regclass cast parses an identifier, so the name is passed quoted to keep its
    // case.
    q.addBindValue(DialectOf(db) == SqlDialect::Postgres ? QuotedName(table) : table);
    if (!q.exec()) return FromSqlError(q.lastError());
    columns->clear();
    while (q.next()) *columns << q.value(0).toString();
    return {};
}

QString NameList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns) quoted << QuotedName(c);
    return quoted.join(u',');
}

QString SelectColumns(const QString& table, const QStringList& columns) {
    return QStringLiteral("SELECT ") + NameList(columns) + QStringLiteral(" FROM ") +
           QuotedName(table);
}

// Row count and an order-free checksum: the sum of each row's hash, so the engines' different
// orders of text give the same figure.
DbResult Measure(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                 TableCopy* out) {
    QSqlQuery q(db);
    // Forward-only streams the rows instead of caching them all.
    q.setForwardOnly(true);
    if (!q.exec(SelectColumns(table, columns))) return FromSqlError(q.lastError());
    quint64 sum = 0;
    qint64 rows = 0;
    while (q.next()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            // A tag before each column tells NULL from a value. This keeps NULL and empty text
            // apart, and keeps "ab","" apart from "a","b".
            hash.addData(v.isNull() ? QByteArrayView("\x01N") : QByteArrayView("\x01V"));
            if (!v.isNull()) hash.addData(v.toString().toUtf8());
        }
        // The hash's first 8 bytes become a number. The sum wraps modulo 2^64, so row order cannot
        // change the total, while each duplicate row adds again.
        sum += qFromBigEndian<quint64>(hash.result().constData());
        ++rows;
    }
    out->table = table;
    out->rows = rows;
    // Always 16 hex digits, zero-padded: a sum of 255 gives "00000000000000ff".
    out->checksum = QStringLiteral("%1").arg(sum, 16, 16, QLatin1Char('0'));
    return {};
}

// Rows are inserted one at a time with the source's column list. Any extra target columns keep
// their defaults.
DbResult CopyTable(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table,
                   const QStringList& columns) {
    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!read.exec(SelectColumns(table, columns))) return FromSqlError(read.lastError());
    QSqlQuery write(to);
    if (!write.prepare(QStringLiteral("INSERT INTO ") + QuotedName(table) + QStringLiteral(" (") +
                       NameList(columns) + QStringLiteral(") VALUES (") +
                       QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')'))
        return FromSqlError(write.lastError());
    while (read.next()) {
        for (int i = 0; i < columns.size(); ++i) write.bindValue(i, read.value(i));
        if (!write.exec()) return FromSqlError(write.lastError());
    }
    return {};
}

// The server hands out the next IDs from sequences that copied rows did not advance: each
// identity or serial column's sequence is set past the largest ID copied.
DbResult AdvanceIdentities(const QSqlDatabase& to, const QStringList& tables) {
    for (const QString& table : tables) {
        QSqlQuery columns(to);
        if (!columns.prepare(QStringLiteral(
                "SELECT attname, pg_get_serial_sequence(?, attname) FROM pg_attribute "
                "WHERE attrelid = CAST(? AS regclass) AND attnum > 0 AND NOT attisdropped")))
            return FromSqlError(columns.lastError());
        columns.addBindValue(QuotedName(table));
        columns.addBindValue(QuotedName(table));
        if (!columns.exec()) return FromSqlError(columns.lastError());
        while (columns.next()) {
            // pg_get_serial_sequence gives NULL for a column without a sequence, so only identity
            // or serial columns are set.
            if (columns.isNull(1)) continue;
            QSqlQuery set(to);
            // With is_called false, the next value handed out is exactly max + 1. A copied maximum
            // of 41 gives 42 next, and an empty table gives 1.
            if (!set.prepare(QStringLiteral("SELECT setval(?, (SELECT coalesce(max(") +
                             QuotedName(columns.value(0).toString()) +
                             QStringLiteral("), 0) + 1 FROM ") + QuotedName(table) +
                             QStringLiteral("), false)")))
                return FromSqlError(set.lastError());
            set.addBindValue(columns.value(1).toString());
            if (!set.exec()) return FromSqlError(set.lastError());
        }
    }
    return {};
}

// A row in any present register table other than schema_version refuses the copy; LimitClause(1)
// fetches at most one row per table.
DbResult RefuseIfNotEmpty(const QSqlDatabase& to, const QString& location) {
    QSqlQuery q(to);
    for (const QString& table : RegisterTableNames()) {
        if (table == QLatin1String("schema_version") || !HasTable(to, table)) continue;
        if (!q.exec(QStringLiteral("SELECT 1 FROM ") + QuotedName(table) + LimitClause(1)))
            return FromSqlError(q.lastError());
        if (q.next())
            return DbResult::Error(kDbErrNotEmpty,
                                   QStringLiteral("目标数据库“") + DisplayLocation(location) +
                                       QStringLiteral("”的表“") + table +
                                       QStringLiteral("”中已有数据，未复制任何内容。"));
    }
    return {};
}

}  // namespace

DbResult CopyRegister(const QString& from, const QString& to, QVector<TableCopy>* copied) {
    Side source;
    if (DbResult r = source.open(from, true); !r) return r;
    const bool targetIsServer = IsPostgresUri(to);
    // Only a file target is created here when it is missing.
    if (!targetIsServer && !QFileInfo::exists(to)) {
        QString said;
        if (DbResult r = InitRegister(to, &said); !r) return r;
    }
    if (!targetIsServer)
        if (DbResult r = CheckFilingDatabase(to); !r) return r;
    Side target;
    if (DbResult r = target.open(to, false); !r) return r;
    // The check runs before InitRegister or any copying, so a refused target is left as it was
    // found.
    if (DbResult r = RefuseIfNotEmpty(target.db(), to); !r) return r;
    const QStringList tables = TablesToCopy(source.db());
    // A target that never recorded anything, or one of an older version, gets every table of
    // ours first.
    const bool complete = std::all_of(tables.begin(), tables.end(),
                                      [&](const QString& t) { return HasTable(target.db(), t); });
    if (!complete) {
        QString said;
        // InitRegister works on the location, while the target connection opened above stays open.
        if (DbResult r = InitRegister(to, &said); !r) return r;
    }
    // The columns are read from the source once and used for the copy and both measurements, so
    // both sides are compared over the same columns.
    QVector<QStringList> columns(tables.size());
    for (qsizetype i = 0; i < tables.size(); ++i)
        if (DbResult r = ColumnsOf(source.db(), tables[i], &columns[i]); !r) return r;

    QSqlDatabase db = target.db();
    // Every table is copied in one transaction; any failure rolls all of it back.
    if (!db.transaction()) return FromSqlError(db.lastError());
    DbResult r;
    for (qsizetype i = 0; r && i < tables.size(); ++i)
        r = CopyTable(source.db(), db, tables[i], columns[i]);
    // Sequences are advanced only on a server target.
    if (r && targetIsServer) r = AdvanceIdentities(db, tables);
    if (!r) {
        db.rollback();
        return r;
    }
    if (!db.commit()) return FromSqlError(db.lastError());

    // Verification runs after the commit: a mismatch returns an error, but the copied rows stay.
    copied->clear();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString& table = tables[i];
        TableCopy there, here;
        if (DbResult m = Measure(source.db(), table, columns[i], &here); !m) return m;
        if (DbResult m = Measure(db, table, columns[i], &there); !m) return m;
        if (here.rows != there.rows || here.checksum != there.checksum)
            return DbResult::Error(kDbErrGeneric,
                                   QStringLiteral("复制后表“%1”不一致：源 %2 行 %3，目标 %4 行 %5")
                                       .arg(table)
                                       .arg(here.rows)
                                       .arg(here.checksum)
                                       .arg(there.rows)
                                       .arg(there.checksum));
        // The source's figures are reported, one entry per table in copy order.
        copied->append(here);
    }
    return {};
}

DbResult BackupServerRegister(const QString& uri, const QString& folder, const QDateTime& at,
                              QString* path) {
    *path = JoinDatabasePath(folder, BackupFileName(at));
    // A file already at the path is removed first, so the copy creates and initializes a fresh one
    // rather than being refused as non-empty.
    QFile::remove(*path);
    QVector<TableCopy> copied;
    DbResult r = CopyRegister(uri, *path, &copied);
    // A failed copy leaves no partial backup file behind.
    if (!r) QFile::remove(*path);
    return r;
}

QString ServerMaintenanceText() {
    return QStringLiteral(
        "备案数据库在 PostgreSQL 服务器上：恢复请用服务器自带的 pg_dump / "
        "pg_restore，压缩由服务器的 autovacuum 自动完成。数据库未作任何改动。");
}

}  // namespace zelvarin
