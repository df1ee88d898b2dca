#include "gui/widgets/scan_list_rows.h"

#include "core/scan/scan_file.h"
#include "gui/widgets/list_images.h"

#include <QTreeWidget>

namespace zelvarin {

namespace {

// The further MACs of an ARP answer ride along with the row, out of sight: the row shows
// what it always showed, and a comparison can still tell a conflict.
constexpr int kOtherMacsRole = Qt::UserRole + 1;

}  // namespace

QTreeWidgetItem* MakeScanListItem(const ScanRow& row) {
    auto* item = new QTreeWidgetItem(
        QStringList{row.number, row.ip, MacColumnText(row), row.computerName, row.workgroup});
    item->setIcon(0, ListImage(ShowsAnsweringImage(row) ? kImageAnswering : kImageSilent));
    if (!row.otherMacs.isEmpty()) item->setData(0, kOtherMacsRole, row.otherMacs);
    return item;
}

void AppendScanRows(QTreeWidget* list, const QVector<ScanRow>& rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const ScanRow& row : rows) items << MakeScanListItem(row);
    list->addTopLevelItems(items);
}

ScanRow ScanListRow(const QTreeWidgetItem* item) {
    ScanRow row = ScanRowFromColumns(item->text(0), item->text(1), item->text(2), item->text(3),
                                     item->text(4));
    row.otherMacs = item->data(0, kOtherMacsRole).toStringList();
    return row;
}

QVector<ScanRow> ScanRowsOf(const QTreeWidget* list) {
    QVector<ScanRow> rows;
    const int n = list->topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(ScanListRow(list->topLevelItem(i)));
    return rows;
}

}  // namespace zelvarin
