#pragma once

#include "core/filing/db_result.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace zelvarin {

// The filing table and its seventeen columns in stored order. Code addresses a record both
// by position (editor, spreadsheet import/export) and by name (filing list), so the order
// here is binding.
inline constexpr int kFilingColumnCount = 17;
QString FilingTableName();           // "备案表"
const QStringList& FilingColumns();  // "ID", "IP地址", ... "备注"

// The filing list shows the columns in an order of its own: sub-items 1 to 17 read these
// stored columns by name (the record's ID last, in the hidden column).
const QStringList& FilingListFields();
// Headers of the filing list's 18 columns, "序号" first and "ID" last.
const QStringList& FilingListHeaders();
// The filing list's hidden last column holds the record's ID.
inline constexpr int kFilingListIdColumn = kFilingColumnCount;

// Creates the filing table and the lookup indexes on IP and MAC in an empty database.
DbResult CreateFilingSchema(const QSqlDatabase& db);
// On a server, the partial index of the rows whose IP or MAC is not plain ASCII text (as a
// rule none), which a comparison reads besides the rows its addresses find; made when
// missing, so that `db init` brings an older register up to date.
DbResult AddServerFilingIndexes(const QSqlDatabase& db);
// Its condition, which a query must state as written to use it.
QString ServerNonAsciiAddressCondition();

// Whether the existing file at path is an SQLite database holding the filing table with its
// columns in stored order. Reads only: the file is never written, whatever it holds.
DbResult CheckFilingDatabase(const QString& path);

}  // namespace zelvarin
