/*
 * Wraps Qt's prepared statements for the memory stores. Prepare and Run turn a failed prepare or
 * exec into a DbResult built from the query's last error, and Once, InsertOne and InChunks build
 * on them for single statements, for inserts that report their row ID, and for multi-row
 * statements. Transaction opens a write transaction in the connection's dialect when it is
 * constructed, and its destructor rolls back unless commit ran. The remaining helpers fix how
 * times, MACs, address pairs and the filing table's name appear in SQL.
 */
#include "core/memory/memory_sql.h"

#include "core/filing/filing_schema.h"
#include "core/filing/sql_dialect.h"

#include <QSqlError>
#include <QStringList>

#include <algorithm>

namespace zelvarin {

DbResult Failed(const QSqlQuery& q) {
    return FromSqlError(q.lastError());
}

DbResult Prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql)) return Failed(q);
    return {};
}

// Values bind by position 0, 1, 2 and so on, so their order must match the placeholders in the
// prepared SQL.
DbResult Run(QSqlQuery& q, const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        // A null QString binds as SQL NULL; our text columns hold empty text instead.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(int(i), QStringLiteral(""));
        else
            q.bindValue(int(i), v);
    }
    if (!q.exec()) return Failed(q);
    return {};
}

DbResult Once(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
              qint64* affected) {
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, sql); !r) return r;
    if (DbResult r = Run(q, values); !r) return r;
    // The affected count is optional and is read only after a successful exec.
    if (affected) *affected = q.numRowsAffected();
    return {};
}

DbResult InsertOne(const QSqlDatabase& db, const QString& insert, const QVariantList& values,
                   qint64& id) {
    QSqlQuery q(db);
    // InsertGivingId adapts the INSERT to the connection's dialect, and InsertedId reads the new
    // ID back from that same query.
    if (DbResult r = Prepare(q, InsertGivingId(DialectOf(db), insert)); !r) return r;
    if (DbResult r = Run(q, values); !r) return r;
    id = InsertedId(DialectOf(db), q);
    return {};
}

DbResult InChunks(const QSqlDatabase& db, const QString& head, const QString& marks,
                  const QString& tail, const QVector<QVariantList>& rows,
                  const std::function<void(QSqlQuery&)>& each, const QVariantList& leading) {
    // For example, 450 rows run as three statements carrying 200, 200 and 50 groups of marks. Each
    // statement binds `leading` again before its own rows' values. An empty `rows` runs nothing
    // and succeeds.
    constexpr qsizetype kRowsPerStatement = 200;
    for (qsizetype from = 0; from < rows.size(); from += kRowsPerStatement) {
        const qsizetype n = std::min(kRowsPerStatement, rows.size() - from);
        QVariantList values = leading;
        for (qsizetype i = from; i < from + n; ++i) values += rows.at(i);
        QSqlQuery q(db);
        if (DbResult r = Prepare(q, head + QStringList(n, marks).join(u',') + tail); !r) return r;
        if (DbResult r = Run(q, values); !r) return r;
        if (each)
            while (q.next()) each(q);
    }
    return {};
}

Transaction::Transaction(QSqlDatabase db) : db_(std::move(db)), q_(db_) {
    // A failed begin leaves begun_ false, so callers must check begun() before writing.
    begun_ = q_.exec(BeginWriting(DialectOf(db_)));
}

Transaction::~Transaction() {
    if (begun_ && !done_) q_.exec(QStringLiteral("ROLLBACK"));
}

DbResult Transaction::begun() const {
    return begun_ ? DbResult() : FromSqlError(q_.lastError());
}

DbResult Transaction::commit() {
    // done_ is set before COMMIT so that the destructor never issues a second ROLLBACK. A failed
    // commit rolls back right here instead.
    done_ = true;
    if (q_.exec(QStringLiteral("COMMIT"))) return {};
    // The error is captured first because the ROLLBACK below would replace lastError.
    const DbResult r = FromSqlError(q_.lastError());
    q_.exec(QStringLiteral("ROLLBACK"));
    return r;
}

QDateTime FromSeconds(const QVariant& v) {
    return QDateTime::fromSecsSinceEpoch(v.toLongLong());
}

QVariant Seconds(const QDateTime& at) {
    return QVariant(at.toSecsSinceEpoch());
}

// Surrounding whitespace is dropped and case is raised, so MACs differing only in either compare
// equal.
QString Upper(const QString& mac) {
    return mac.trimmed().toUpper();
}

QString PairKey(const QString& ip, const QString& mac) {
    return ip + u'\n' + mac;
}

QString FilingTable() {
    return u'"' + FilingTableName() + u'"';
}

}  // namespace zelvarin
