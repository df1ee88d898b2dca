#pragma once

#include "core/filing/recordset.h"
#include "core/filing/sql_dialect.h"

#include <QString>

namespace zelvarin {

// The queries of the filing table. Values are bound, never spliced, so an address or remark
// holding an apostrophe, a quote or SQL text is matched as the text it is.

// Every record in ID order: the reload of the filing list.
SqlQuery AllRecordsById();
// Every record, unordered: the spreadsheet export.
SqlQuery AllRecords();
// The table's columns and no rows: where a record is only added, there is no need to fetch
// the whole table first.
SqlQuery NoRecords();
// The record with this ID (decimal text, as the filing list shows it).
SqlQuery RecordById(const QString& id);
// The same, its row locked until the transaction ends where the engine locks rows.
SqlQuery RecordByIdForChange(const QString& id, SqlDialect dialect);
// Records filed with this IP address or MAC address, as given but without regard to case.
SqlQuery RecordsByIp(const QString& ip, SqlDialect dialect = SqlDialect::Sqlite);
SqlQuery RecordsByMac(const QString& mac, SqlDialect dialect = SqlDialect::Sqlite);

}  // namespace zelvarin
