#include "core/filing/filing_queries.h"

#include "core/filing/filing_schema.h"

namespace zelvarin {

namespace {

SqlQuery Select(const QString& tail, const QVariantList& values = {}) {
    return {QStringLiteral("select * from \"备案表\"") + tail, values, FilingTableName()};
}

}  // namespace

SqlQuery AllRecordsById() {
    return Select(QStringLiteral(" ORDER BY \"ID\""));
}

SqlQuery AllRecords() {
    return Select(QString());
}

SqlQuery NoRecords() {
    return Select(QStringLiteral(" where 0=1"));
}

SqlQuery RecordById(const QString& id) {
    bool numeric = false;
    const qlonglong n = id.trimmed().toLongLong(&numeric);
    // A key that is not a number matches no record rather than failing.
    return Select(QStringLiteral(" where \"ID\"=?"), {numeric ? QVariant(n) : QVariant(id)});
}

SqlQuery RecordByIdForChange(const QString& id, SqlDialect dialect) {
    SqlQuery query = RecordById(id);
    // SQLite has no row locks: the caller's BEGIN IMMEDIATE already holds the whole file.
    if (dialect == SqlDialect::Postgres) query.text += QStringLiteral(" FOR UPDATE");
    return query;
}

// Case is ignored here, not left to the column's collation: a table from another tool has
// plain text columns.
SqlQuery RecordsByIp(const QString& ip, SqlDialect dialect) {
    return Select(
        QStringLiteral(" where ") + EqualsIgnoringCase(dialect, QStringLiteral("\"IP地址\"")),
        {ip});
}

SqlQuery RecordsByMac(const QString& mac, SqlDialect dialect) {
    return Select(
        QStringLiteral(" where ") + EqualsIgnoringCase(dialect, QStringLiteral("\"MAC地址\"")),
        {mac});
}

}  // namespace zelvarin
