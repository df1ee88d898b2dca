#pragma once

#include "core/monitor/comparison.h"
#include "core/scan/scan_types.h"

#include <QByteArray>
#include <QDateTime>

namespace zelvarin {

// One JSON object per line for scripts (zelvarin-cli --json), in UTF-8 without a line end.

// {"number","ip","mac","name","workgroup","answered","vendor","other_macs"}: number as the
// row shows it (empty for a silent row), answered false for a silent row, vendor the MAC's
// maker (empty when unknown), other_macs the further MACs that answered for the address.
QByteArray ScanRowJson(const ScanRow& row);

// {"time","kind","ip","mac","filed","text"}: time in ISO 8601 with its offset, kind one of
// ip-filed-for-other, ip-not-assigned, mac-filed-with-other, mac-not-filed, ip-conflict.
QByteArray FindingJson(const Finding& finding, const QDateTime& at);
QString FindingKindName(FindingKind kind);

}  // namespace zelvarin
