#include "core/filing/filing_queries.h"

#include "core/filing/filing_schema.h"

namespace zelvarin {

namespace {

SqlQuery Select(const QString& tail, const QVariantList& values = {}) {
    return {QStringLiteral("select * from 备案表") + tail, values, FilingTableName()};
}

}  // namespace

SqlQuery AllRecordsById() {
    return Select(QStringLiteral(" ORDER BY id"));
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
    return Select(QStringLiteral(" where id=?"), {numeric ? QVariant(n) : QVariant(id)});
}

// Case is ignored here, not left to the column's collation: a table from another tool has
// plain text columns.
SqlQuery RecordsByIp(const QString& ip) {
    return Select(QStringLiteral(" where IP地址=? COLLATE NOCASE"), {ip});
}

SqlQuery RecordsByMac(const QString& mac) {
    return Select(QStringLiteral(" where MAC地址=? COLLATE NOCASE"), {mac});
}

}  // namespace zelvarin
