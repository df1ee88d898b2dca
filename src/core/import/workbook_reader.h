#pragma once

#include "core/import/workbook_result.h"

#include <QString>
#include <QStringList>

namespace zelvarin {

// Reads .xls and .xlsx workbooks as text, for the spreadsheet import. The format is told by
// the file's content, not by its name. Nothing here fails by throwing or aborting: an
// unreadable file, a file that is not a workbook, a damaged or oversized one all come back as
// a status with a number and a description.

// The workbook's sheet names, in the workbook's order.
WorkbookResult ListSheets(const QString& path);

// One sheet by its name: the header (the first row up to its last non-empty cell) and the data
// rows (to the last row holding any value), every row as wide as the header. Cell texts: an
// empty cell gives ""; a whole number prints as an integer, any other number as the shortest
// text that reads back the same; dates as "YYYY-MM-DD", with " HH:MM:SS" when they carry a
// time of day; booleans of an .xlsx as "TRUE" / "FALSE".
SheetResult ReadSheet(const QString& path, const QString& sheetName);

// Whether a sheet's header has the filing table's layout: exactly its seventeen columns, taken
// by position (the names are not compared).
bool FitsFilingTable(const QStringList& header);

}  // namespace zelvarin
