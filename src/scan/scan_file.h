#pragma once

#include "scan_types.h"

#include <QString>

namespace zelvarin {

// One scan-file line without its line end: the five fields, each between double quotes,
// joined by commas, written exactly as the row holds them.
QString ScanFileLine(const ScanRow& row);

}  // namespace zelvarin
