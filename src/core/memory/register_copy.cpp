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
#include <QSqlRecord>
#include <QtEndian>

namespace zelvarin {

namespace {

QString Quoted(const QString& name) {
    return u'"' + name + u'"';
}

// A connection of the copy's own on either engine; closed and removed with it.
class Side {
  public:
    ~Side() {
        if (name_.isEmpty()) return;
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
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

// The tables present on the source, in an order that keeps references valid.
QStringList TablesToCopy(const QSqlDatabase& source) {
    QStringList tables{FilingTableName()};
    if (!HasTable(source, QStringLiteral("schema_version"))) return tables;
    for (const QString& t : RegisterTableNames())
        if (t != FilingTableName() && t != QLatin1String("schema_version") && HasTable(source, t))
            tables << t;
    return tables;
}

// Row count and an order-free checksum: the sum of each row's hash, so the engines' different
// orders of text give the same figure.
DbResult Measure(const QSqlDatabase& db, const QString& table, TableCopy* out) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM ") + Quoted(table)))
        return FromSqlError(q.lastError());
    quint64 sum = 0;
    qint64 rows = 0;
    while (q.next()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const int n = q.record().count();
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            hash.addData(v.isNull() ? QByteArrayView("\x01N") : QByteArrayView("\x01V"));
            if (!v.isNull()) hash.addData(v.toString().toUtf8());
        }
        sum += qFromBigEndian<quint64>(hash.result().constData());
        ++rows;
    }
    out->table = table;
    out->rows = rows;
    out->checksum = QStringLiteral("%1").arg(sum, 16, 16, QLatin1Char('0'));
    return {};
}

DbResult CopyTable(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table) {
    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT * FROM ") + Quoted(table)))
        return FromSqlError(read.lastError());
    const QSqlRecord columns = read.record();
    QStringList names, marks;
    for (int i = 0; i < columns.count(); ++i) {
        names << Quoted(columns.fieldName(i));
        marks << QStringLiteral("?");
    }
    QSqlQuery write(to);
    if (!write.prepare(QStringLiteral("INSERT INTO ") + Quoted(table) + QStringLiteral(" (") +
                       names.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')'))
        return FromSqlError(write.lastError());
    while (read.next()) {
        for (int i = 0; i < columns.count(); ++i) write.bindValue(i, read.value(i));
        if (!write.exec()) return FromSqlError(write.lastError());
    }
    return {};
}

// The server hands out the next IDs from a sequence that copied rows did not advance.
DbResult AdvanceIdentities(const QSqlDatabase& to, const QStringList& tables) {
    QSqlQuery q(to);
    for (const QString& table : tables) {
        const QString key =
            table == FilingTableName() ? QStringLiteral("ID") : QStringLiteral("id");
        if (!to.record(table).contains(key)) continue;
        const QString sql = QStringLiteral(
                                "SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                "coalesce(max(%3), 0) + 1, false) FROM %4")
                                .arg(Quoted(table), key, Quoted(key), Quoted(table));
        if (!q.exec(sql)) return FromSqlError(q.lastError());
    }
    return {};
}

DbResult RefuseIfNotEmpty(const QSqlDatabase& to, const QString& location) {
    QSqlQuery q(to);
    for (const QString& table : RegisterTableNames()) {
        if (table == QLatin1String("schema_version") || !HasTable(to, table)) continue;
        if (!q.exec(QStringLiteral("SELECT 1 FROM ") + Quoted(table) + QStringLiteral(" LIMIT 1")))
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
    if (!targetIsServer && !QFileInfo::exists(to)) {
        QString said;
        if (DbResult r = InitRegister(to, &said); !r) return r;
    }
    if (!targetIsServer)
        if (DbResult r = CheckFilingDatabase(to); !r) return r;
    Side target;
    if (DbResult r = target.open(to, false); !r) return r;
    if (DbResult r = RefuseIfNotEmpty(target.db(), to); !r) return r;
    const QStringList tables = TablesToCopy(source.db());
    // The history tables of an SQLite target that never recorded anything.
    if (!HasTable(target.db(), QStringLiteral("schema_version")) && tables.size() > 1) {
        QString said;
        if (DbResult r = InitRegister(to, &said); !r) return r;
    }

    QSqlDatabase db = target.db();
    if (!db.transaction()) return FromSqlError(db.lastError());
    DbResult r;
    for (const QString& table : tables)
        if (r = CopyTable(source.db(), db, table); !r) break;
    if (r && targetIsServer) r = AdvanceIdentities(db, tables);
    if (!r) {
        db.rollback();
        return r;
    }
    if (!db.commit()) return FromSqlError(db.lastError());

    copied->clear();
    for (const QString& table : tables) {
        TableCopy there, here;
        if (DbResult m = Measure(source.db(), table, &here); !m) return m;
        if (DbResult m = Measure(db, table, &there); !m) return m;
        if (here.rows != there.rows || here.checksum != there.checksum)
            return DbResult::Error(kDbErrGeneric,
                                   QStringLiteral("复制后表“%1”不一致：源 %2 行 %3，目标 %4 行 %5")
                                       .arg(table)
                                       .arg(here.rows)
                                       .arg(here.checksum)
                                       .arg(there.rows)
                                       .arg(there.checksum));
        copied->append(here);
    }
    return {};
}

DbResult BackupServerRegister(const QString& uri, const QString& folder, const QDateTime& at,
                              QString* path) {
    *path = JoinDatabasePath(folder, BackupFileName(at));
    QFile::remove(*path);
    QVector<TableCopy> copied;
    DbResult r = CopyRegister(uri, *path, &copied);
    if (!r) QFile::remove(*path);
    return r;
}

QString ServerMaintenanceText() {
    return QStringLiteral(
        "备案数据库在 PostgreSQL 服务器上：恢复请用服务器自带的 pg_dump / "
        "pg_restore，压缩由服务器的 autovacuum 自动完成。数据库未作任何改动。");
}

}  // namespace zelvarin
