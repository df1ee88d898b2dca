#pragma once

class QTreeWidget;
class QTreeWidgetItem;

namespace zelvarin {

// The selected row of a one-selection list: the current row when it is selected, else the
// first selected row; nullptr when no row is selected.
QTreeWidgetItem* SelectedListRow(const QTreeWidget* list);

// Makes `row` the list's only selected row and its current row.
void SelectListRow(QTreeWidget* list, QTreeWidgetItem* row);

}  // namespace zelvarin
