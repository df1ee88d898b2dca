#pragma once

// Workbook rows as rows of the filing import. A sheet in the filing layout holds the ID in
// its first column and the sixteen data columns after it, in stored order; sheet column k
// fills stored position k - 1, so the ID column is shown but never written.

#include "core/import/import_loop.h"
#include "core/import/workbook_result.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// "你的EXCEL表格不符合导入要求!必须与备案表完全一致!": a sheet without exactly 17 columns.
QString WorkbookLayoutRefusalText();

// One sheet row, its cells in sheet order (the ID first), as a row to file; listRow counts
// from 1. Cells missing at the end give empty text.
ImportRow WorkbookImportRow(const QStringList& cells, int listRow);

// Whether a sheet row holds no value at all: such a row is never filed, by the window or by
// the command line.
bool IsBlankWorkbookRow(const QStringList& cells);

// Every data row of the sheet that holds any value, in sheet order; listRow is the row's
// place among the sheet's data rows.
QVector<ImportRow> WorkbookImportRows(const Sheet& sheet);

// The plan of an import out of a list of `rowCount` workbook rows: all sixteen data columns.
ImportPlan WorkbookImportPlan(MatchKey key, DuplicateTreatment onDuplicate, int rowCount);

}  // namespace zelvarin
