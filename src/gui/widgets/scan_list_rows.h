#pragma once

#include "core/scan/scan_types.h"

#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zelvarin {

// The scan list's rows: item text the row number, sub-items 1 to 4 IP, MAC, computer name
// and workgroup; the answering image on numbered rows, the silent image on the others.
QTreeWidgetItem* MakeScanListItem(const ScanRow& row);
void AppendScanRows(QTreeWidget* list, const QVector<ScanRow>& rows);
// A row as the list holds it, and every row in display order: copies that later changes to
// the list leave alone.
ScanRow ScanListRow(const QTreeWidgetItem* item);
QVector<ScanRow> ScanRowsOf(const QTreeWidget* list);

}  // namespace zelvarin
