#pragma once

#include "core/export/export_result.h"
#include "core/scan/scan_types.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// The scan-list sheet "扫描结果": row 1 the five column headers in bold; then one row per
// scan row in the given order: column A the row's text followed by one blank (a silent row
// gives " "), columns B to E its IP address, MAC, computer name and workgroup as text cells.
// Thin borders on A1 to E(n+1); no page set-up, no column sizing.
ExportResult WriteScanSheet(const QStringList& headers, const QVector<ScanRow>& rows,
                            const QString& path);
// The same into a new file of the temporary folder (NewExportFile), for the desktop to open.
ExportResult ExportScanListToTemp(const QStringList& headers, const QVector<ScanRow>& rows);

}  // namespace zelvarin
