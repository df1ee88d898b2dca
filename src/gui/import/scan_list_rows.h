#pragma once

#include "core/scan/scan_types.h"

#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zelvarin {

// A scan-list row as the scan made it: item text and sub-items 1 to 4.
ScanRow ScanListRow(const QTreeWidgetItem* item);
// Every row of the scan list, in list order: a copy that later changes to the list leave
// alone.
QVector<ScanRow> ScanListRows(const QTreeWidget* scanList);

}  // namespace zelvarin
