/*
 * Reads and sets a list's one selected row. Reading prefers the current item only while it is
 * selected, since Qt lets the current item and the selection differ.
 */
#include "gui/widgets/selected_row.h"

#include <QTreeWidget>

namespace zelvarin {

QTreeWidgetItem* SelectedListRow(const QTreeWidget* list) {
    if (!list) return nullptr;
    QTreeWidgetItem* current = list->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void SelectListRow(QTreeWidget* list, QTreeWidgetItem* row) {
    list->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace zelvarin
