#pragma once

#include "core/export/export_result.h"

#include <QString>
#include <QVariantList>
#include <QVector>

namespace zelvarin {

// Name of the filing sheet: the first worksheet of a new workbook, which Excel calls "Sheet1"
// (and finds as "sheet1"). LibreOffice would show a lower-case "sheet1" renamed to "sheet1 -1".
QString FilingSheetName();

// The filing sheet, the layout the spreadsheet import reads back: the worksheet Sheet1;
// row 1 the seventeen stored column names in the font "黑体"; then one row per record, its
// values in stored order (ID as a number; every other value as a text cell, so a MAC or a
// phone number stays text and "=1+1" is no formula; a null or empty value as an empty cell).
// Thin borders on every cell from A1 to the last row of column Q, empty cells too; column
// widths fitted to the contents; A3 landscape, one page wide, centre footer
// "第 &P 页，共 &N 页", row 1 repeated on every printed page. With permissionsOf, the file
// takes that file's permissions (see WorkbookFile::UsePermissionsOf).
ExportResult WriteFilingSheet(const QVector<QVariantList>& records, const QString& path,
                              const QString& permissionsOf = QString());

// The whole filing table of the database at dbPath, in the order of "select * from 备案表",
// written to outputPath. An empty table gives NoRecords and no file; the database is only
// read, and a missing one is an error.
ExportResult ExportFilingTable(const QString& dbPath, const QString& outputPath);
// The same into a new file of the temporary folder (NewExportFile), for the desktop to open.
ExportResult ExportFilingTableToTemp(const QString& dbPath);

}  // namespace zelvarin
