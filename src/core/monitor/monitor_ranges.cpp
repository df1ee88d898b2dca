/*
 * Validates, normalises, stores and deduplicates the extra address ranges that an automatic
 * monitor run scans after the window's own range. Text from a settings entry or a form goes
 * through ParseMonitorRangeEntry and CheckMonitorRange. These apply the window's range rules first
 * and then reject any other spelling, so a range that passes has a prefix such as "10.0.0." with
 * no leading zeros. SameAddresses compares numeric octets and the unordered pair of bounds,
 * ignoring the method, and both CheckMonitorRangeList and RangesAfterWindow rely on it to report
 * or drop duplicates. ReadExtraRanges and WriteExtraRanges carry the list through QSettings in the
 * MonitorRangeEntry text form.
 */
#include "core/monitor/monitor_ranges.h"

#include "core/memory/memory_store.h"
#include "core/memory/strict_input.h"
#include "core/scan/range_check.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace zelvarin {

namespace {

// The prefix's octets as numbers, so that "010.0.0." and "10.0.0." are the same addresses.
QVector<int> Octets(const QString& prefix) {
    QVector<int> out;
    // Splitting "010.0.0." gives "010", "0", "0" and an empty piece after the trailing dot, which
    // SkipEmptyParts drops; toInt reads "010" as 10, so it yields {10, 0, 0}, the same as
    // "10.0.0.".
    for (const QString& part : prefix.split(u'.', Qt::SkipEmptyParts)) out.append(part.toInt());
    return out;
}

}  // namespace

ScanPlan MonitorRange::plan() const {
    ScanPlan p;
    p.prefix = prefix;
    p.first = first;
    p.last = last;
    p.method = method;
    return p;
}

MonitorRange MonitorRange::of(const ScanPlan& plan) {
    return {plan.prefix, plan.first, plan.last, plan.method};
}

bool SameAddresses(const MonitorRange& a, const MonitorRange& b) {
    // std::minmax makes the order of the bounds irrelevant: 1..100 and 100..1 both become (1,
    // 100), so a downward walk asks the same addresses as the upward one.
    return Octets(a.prefix) == Octets(b.prefix) &&
           std::minmax(a.first, a.last) == std::minmax(b.first, b.last);
}

MonitorRangeCheck CheckMonitorRange(const QString& prefix, const QString& first,
                                    const QString& last, ScanMethod method) {
    MonitorRangeCheck check;
    // The window's own field rules are applied first, and their message is passed on unchanged, so
    // a form shows the same wording the window would.
    const RangeCheck range = CheckRange(RangeFieldsFrom(prefix, first, last));
    if (!range.ok) {
        check.message = range.message;
        return check;
    }
    // What the window's fields let pass in other forms ("010", "07") is taken in one only.
    const struct {
        QString what;
        QString text;
        int fields;
    } parts[] = {{QStringLiteral("IP段"), prefix, 3},
                 {QStringLiteral("起始"), first, 1},
                 {QStringLiteral("结束"), last, 1}};
    // The parts are checked in the order prefix, first, last. Only the first fault is reported,
    // labelled with that part's name and its text as written.
    for (const auto& part : parts) {
        if (const QString fault = DottedDecimalFault(part.text, part.fields); !fault.isEmpty()) {
            check.message =
                part.what + QStringLiteral("格式不对：") + part.text + u'（' + fault + u'）';
            return check;
        }
    }
    // The prefix is rebuilt from the numbers, so the stored form always ends in a dot and carries
    // no leading zeros; value() gives 0 for a missing octet.
    const QVector<int> octets = Octets(range.prefix);
    check.ok = true;
    check.range.prefix =
        QStringLiteral("%1.%2.%3.").arg(octets.value(0)).arg(octets.value(1)).arg(octets.value(2));
    // The bounds are stored as the range check returned them, so a first above the last is kept
    // and the range walks downwards.
    check.range.first = range.first;
    check.range.last = range.last;
    check.range.method = method;
    return check;
}

MonitorRangeCheck ParseMonitorRangeEntry(const QString& entry) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Any run of whitespace separates fields, and blanks at either end are ignored, so "10.0.0   1
    // 254  <method>" splits into exactly four parts.
    const QStringList parts = entry.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() != 4) {
        MonitorRangeCheck bad;
        bad.message = QStringLiteral("格式应为“a.b.c 起始 结束 扫描方式”：") + entry;
        return bad;
    }
    // The method name is resolved before the addresses are checked, so an entry that is wrong in
    // both ways reports the method.
    const std::optional<ScanMethod> method = ScanMethodFromName(parts[3]);
    if (!method) {
        MonitorRangeCheck bad;
        bad.message = QStringLiteral("未知的扫描方式：") + parts[3];
        return bad;
    }
    return CheckMonitorRange(parts[0], parts[1], parts[2], *method);
}

QString MonitorRangeEntry(const MonitorRange& range) {
    // chopped(1) drops the trailing dot, turning "10.0.0." into "10.0.0", the "a.b.c" form that
    // ParseMonitorRangeEntry reads back.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(range.prefix.chopped(1))
        .arg(range.first)
        .arg(range.last)
        .arg(ScanMethodName(range.method));
}

QString CheckMonitorRangeList(const QVector<MonitorRangeCheck>& rows, int firstRowNumber) {
    const auto row = [firstRowNumber](qsizetype i) {
        return QStringLiteral("第%1行").arg(firstRowNumber + i);
    };
    // Rows are checked in order, and each good row is compared with every earlier good row. With
    // rows numbered from 5, a third row asking the same addresses as the first gives
    // "第7行：与第5行的范围相同".
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].ok) return row(i) + QStringLiteral("：") + rows[i].message;
        for (qsizetype j = 0; j < i; ++j)
            if (rows[j].ok && SameAddresses(rows[j].range, rows[i].range))
                return row(i) + QStringLiteral("：与") + row(j) + QStringLiteral("的范围相同");
    }
    return QString();
}

QVector<MonitorRange> RangesAfterWindow(const std::optional<MonitorRange>& window,
                                        const QVector<MonitorRange>& extras) {
    QVector<MonitorRange> out;
    for (const MonitorRange& r : extras) {
        const auto same = [&r](const MonitorRange& other) { return SameAddresses(r, other); };
        // A range is skipped when it asks the window's addresses or those of a range already kept,
        // so the first of several duplicates wins and the order is preserved.
        if ((window && same(*window)) || std::any_of(out.begin(), out.end(), same)) continue;
        out.append(r);
    }
    return out;
}

QVector<ScanPlan> PlansAfterWindow(const std::optional<ScanPlan>& window,
                                   const QSettings& settings) {
    std::optional<MonitorRange> own;
    // Without a window, own stays empty and nothing is excluded on its account.
    if (window) own = MonitorRange::of(*window);
    QVector<ScanPlan> plans;
    for (const MonitorRange& r : RangesAfterWindow(own, ReadExtraRanges(settings)))
        plans.append(r.plan());
    return plans;
}

QVector<MonitorRange> ReadExtraRanges(const QSettings& settings) {
    QVector<MonitorRange> out;
    for (const QString& entry : settings.value(QLatin1String(kExtraRangesKey)).toStringList()) {
        const MonitorRangeCheck check = ParseMonitorRangeEntry(entry);
        // An entry that fails the check is skipped without a word. Parsing also normalises, so a
        // hand-written "010.0.0" comes back with the prefix "10.0.0.".
        if (check.ok) out.append(check.range);
    }
    return out;
}

void WriteExtraRanges(QSettings& settings, const QVector<MonitorRange>& ranges) {
    QStringList entries;
    for (const MonitorRange& r : ranges) entries.append(MonitorRangeEntry(r));
    // The whole list under the key is replaced, one "a.b.c first last method" string per range.
    settings.setValue(QLatin1String(kExtraRangesKey), entries);
}

}  // namespace zelvarin
