#pragma once

#include "core/scan/scan_types.h"
#include "core/scan/scan_walk.h"

#include <QString>
#include <QVector>

#include <optional>

class QSettings;

namespace zelvarin {

// The settings key of the ranges a timed run scans after the window's own: a string list,
// one "a.b.c first last method" per range.
inline constexpr char kExtraRangesKey[] = "monitor/extraRanges";

// One range of the automatic monitor and the method it is scanned with.
struct MonitorRange {
    QString prefix;  // "10.0.0.", each octet written without leading zeros
    int first = 1;
    int last = 255;
    ScanMethod method = ScanMethod::Udp137;

    bool operator==(const MonitorRange&) const = default;
    ScanPlan plan() const;
    static MonitorRange of(const ScanPlan& plan);
};

// Whether two ranges ask the same addresses; the method does not count, as the scan list
// would show each address twice and the comparison report it twice.
bool SameAddresses(const MonitorRange& a, const MonitorRange& b);

struct MonitorRangeCheck {
    bool ok = false;
    QString message;  // why not, in the window's words
    MonitorRange range;
};

// A range as its three parts are written ("a.b.c", first, last), judged by the rules of the
// window's own range fields (a first above the last walks downwards, as there) and then taken
// in the one written form of the program's own inputs (no leading zeros, DottedDecimalFault()).
MonitorRangeCheck CheckMonitorRange(const QString& prefix, const QString& first,
                                    const QString& last, ScanMethod method);
// One settings entry, "a.b.c first last method".
MonitorRangeCheck ParseMonitorRangeEntry(const QString& entry);
QString MonitorRangeEntry(const MonitorRange& range);

// The first fault of a list of rows as "第N行：...", the rows numbered from firstRowNumber;
// empty when every row is good and no two ask the same addresses.
QString CheckMonitorRangeList(const QVector<MonitorRangeCheck>& rows, int firstRowNumber);

// What a timed run scans after the window's range: each range once, in order, and none that
// asks the window's own addresses (an unusable window range excludes nothing).
QVector<MonitorRange> RangesAfterWindow(const std::optional<MonitorRange>& window,
                                        const QVector<MonitorRange>& extras);

// The plans of a timed run's further ranges, as the settings keep them: RangesAfterWindow().
QVector<ScanPlan> PlansAfterWindow(const std::optional<ScanPlan>& window,
                                   const QSettings& settings);

// A hand-edited entry that does not parse is left out.
QVector<MonitorRange> ReadExtraRanges(const QSettings& settings);
void WriteExtraRanges(QSettings& settings, const QVector<MonitorRange>& ranges);

}  // namespace zelvarin
