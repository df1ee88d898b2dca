#include "gui/widgets/scan_list_rows.h"

#include "core/scan/scan_file.h"
#include "gui/widgets/list_images.h"

#include <QTreeWidget>

namespace zelvarin {

QTreeWidgetItem* MakeScanListItem(const ScanRow& row) {
    auto* item = new QTreeWidgetItem(
        QStringList{row.number, row.ip, MacColumnText(row), row.computerName, row.workgroup});
    item->setIcon(0, ListImage(ShowsAnsweringImage(row) ? kImageAnswering : kImageSilent));
    return item;
}

void AppendScanRows(QTreeWidget* list, const QVector<ScanRow>& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const ScanRow& row : rows) items << MakeScanListItem(row);
    list->addTopLevelItems(items);
}

ScanRow ScanListRow(const QTreeWidgetItem* item) {
    return ScanRowFromColumns(item->text(0), item->text(1), item->text(2), item->text(3),
                              item->text(4));
}

QVector<ScanRow> ScanRowsOf(const QTreeWidget* list) {
    QVector<ScanRow> rows;
    const int n = list->topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(ScanListRow(list->topLevelItem(i)));
    return rows;
}

}  // namespace zelvarin
