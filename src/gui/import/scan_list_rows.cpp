/*
 * Copies the scan list's top-level rows into ScanRow values, one per row, in list order.
 */
#include "gui/import/scan_list_rows.h"

#include <QTreeWidget>

namespace zelvarin {

// Columns 0 to 4 fill the row's five fields in that order.
ScanRow ScanListRow(const QTreeWidgetItem* item) {
    return {item->text(0), item->text(1), item->text(2), item->text(3), item->text(4)};
}

QVector<ScanRow> ScanListRows(const QTreeWidget* scanList) {
    QVector<ScanRow> rows;
    const int n = scanList->topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows << ScanListRow(scanList->topLevelItem(i));
    return rows;
}

}  // namespace zelvarin
