#pragma once

#include "core/scan/scan_types.h"

#include <QString>

namespace zelvarin {

// Percentage shown while address `a` of the walk first..last is handled.
int ProgressPercent(int a, int first, int last);
QString ProgressText(int percent);  // "N%"

// The two-line summary shown under the scan controls.
QString ScanSummary(int probed, int responded);
// The same with how long the scan took, "，用时0.42秒" (the patient scan says it).
QString ScanSummaryWithDuration(int probed, int responded, qint64 elapsedMs);

// How the window names a scan method (its radio buttons' captions).
QString ScanMethodCaption(ScanMethod method);

// Cuts the ARP probe's digits into pairs joined by "-": "000AE4205357" → "00-0A-E4-20-53-57".
QString MacFromDigits(const QString& digits);

}  // namespace zelvarin
