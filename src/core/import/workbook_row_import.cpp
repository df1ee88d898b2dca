/*
 * Maps sheet rows onto filing import rows by position, drops rows that hold no text, and builds a
 * plan that writes every data column.
 */
#include "core/import/workbook_row_import.h"

#include <algorithm>

namespace zelvarin {

QString WorkbookLayoutRefusalText() {
    return QStringLiteral("你的EXCEL表格不符合导入要求!必须与备案表完全一致!");
}

ImportRow WorkbookImportRow(const QStringList& cells, int listRow) {
    // QStringList::value gives empty text past the end of the list, so a three-cell row fills
    // positions 1 and 2 and leaves 3 to 16 empty. Cells after the seventeenth are ignored.
    ImportRow row;
    // Sheet column k (1-based) is cells[k - 1] and goes to stored position k - 1: the
    // indexes coincide, and position 0, the ID, stays unwritten.
    for (int position = 1; position < kFilingColumnCount; ++position)
        row.values[position] = cells.value(position);
    row.listRow = listRow;
    return row;
}

bool IsBlankWorkbookRow(const QStringList& cells) {
    // An empty cell list also counts as blank.
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString& c) { return c.isEmpty(); });
}

QVector<ImportRow> WorkbookImportRows(const Sheet& sheet) {
    QVector<ImportRow> rows;
    const int count = int(sheet.rows.size());
    for (int i = 0; i < count; ++i)
        if (!IsBlankWorkbookRow(sheet.rows[i])) rows << WorkbookImportRow(sheet.rows[i], i + 1);
    return rows;
}

ImportPlan WorkbookImportPlan(MatchKey key, DuplicateTreatment onDuplicate, int rowCount) {
    ImportPlan plan;
    plan.key = key;
    plan.onDuplicate = onDuplicate;
    plan.columns = AllDataColumns();
    plan.listRowCount = rowCount;
    return plan;
}

}  // namespace zelvarin
