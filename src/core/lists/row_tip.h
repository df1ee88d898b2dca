#pragma once

#include "core/scan/scan_types.h"

#include <QString>

namespace zelvarin {

// The tip of a scan-list row: its IP address as the title, then its MAC address, computer
// name and workgroup on three lines (the last two indented by a tab).
QString RowTipTitle(const ScanRow& row);
QString RowTipText(const ScanRow& row);

// Both as the rich text a tooltip shows: the title in bold, every text from the network
// escaped, so that a computer name like "<b>x" is shown as it is.
QString RowTipHtml(const ScanRow& row);

}  // namespace zelvarin
