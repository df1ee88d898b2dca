/*
 * Compares scan rows with the filing list and words the findings. FilingLookup indexes the filed
 * pairs by upper-cased IP and MAC, keeping the first row for each. FindMacOfIp and FindIpOfMac
 * look up through that index and record in a LookupTrace where a walk from the top would have left
 * the selection. CompareScanRow runs the enabled checks on one row and appends texts and details
 * together, and CompareAll does this for each row with one shared trace.
 */
#include "core/monitor/comparison.h"

#include "core/scan/scan_types.h"

namespace zelvarin {

namespace {

QString Abuse(const QString& mac, const QString& ip) {
    return mac + QStringLiteral("滥用IP:") + ip;
}

// The locale's long time format names the time zone; a finding only needs the clock time.
QString TimeFormatWithoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        // Quotes toggle literal mode, and an unquoted 't' (Qt's time-zone letter) is dropped:
        // "HH:mm:ss t" becomes "HH:mm:ss".
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.trimmed();
}

// A walk from the top ends on the match, or on the last row after a miss.
qsizetype Settle(const FilingLookup& filing, qsizetype found, LookupTrace& trace) {
    if (found >= 0) {
        trace.selectedRow = found;
    } else {
        // On a miss the selection ends on the last row and the list gets focus; the index is
        // returned unchanged so callers still see -1.
        trace.selectedRow = filing.size() - 1;
        trace.focusFilingList = true;
    }
    return found;
}

}  // namespace

QString FindingIpFiledForOther(const QString& mac, const QString& ip, const QString& filedMac) {
    return Abuse(mac, ip) + QStringLiteral(";此IP应属于") + filedMac;
}

QString FindingIpNotAssigned(const QString& mac, const QString& ip) {
    return Abuse(mac, ip) + QStringLiteral(";此IP未分配");
}

QString FindingMacFiledWithOther(const QString& mac, const QString& ip, const QString& filedIp) {
    return Abuse(mac, ip) + QStringLiteral(";此MAC应该使用") + filedIp;
}

QString FindingMacNotFiled(const QString& mac, const QString& ip) {
    return Abuse(mac, ip) + QStringLiteral(";此MAC未备案,属于私接入网");
}

QString FindingIpConflict(const QString& ip, const QString& mac, const QStringList& otherMacs) {
    return QStringLiteral("IP地址冲突：%1 由 %2 和 %3 同时应答")
        .arg(ip, mac, otherMacs.join(QStringLiteral("、")));
}

void AddIpConflict(FullComparison& result, const QString& ip, const QString& mac,
                   const QStringList& otherMacs) {
    // Only a row that other MACs also answered for gets a finding; the text and detail are added
    // together so the two lists stay aligned.
    if (otherMacs.isEmpty()) return;
    Finding f{FindingKind::IpConflict, mac, ip, QString(), otherMacs};
    result.findings << f.text();
    result.details << f;
}

QString Finding::text() const {
    switch (kind) {
        case FindingKind::IpFiledForOther:
            return FindingIpFiledForOther(mac, ip, filed);
        case FindingKind::IpNotAssigned:
            return FindingIpNotAssigned(mac, ip);
        case FindingKind::MacFiledWithOther:
            return FindingMacFiledWithOther(mac, ip, filed);
        case FindingKind::MacNotFiled:
            return FindingMacNotFiled(mac, ip);
        case FindingKind::IpConflict:
            return FindingIpConflict(ip, mac, otherMacs);
    }
    return QString();
}

QString FindingStamp(const QDateTime& at, const QLocale& locale) {
    return locale.toString(at.date(), QLocale::ShortFormat) + QStringLiteral("；") +
           locale.toString(at.time(),
                           TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QVector<AddressPair> AddressPairsOf(const QVector<FilingRecord>& records) {
    QVector<AddressPair> pairs;
    pairs.reserve(records.size());
    for (const FilingRecord& r : records) pairs.append({r.ip(), r.mac()});
    return pairs;
}

FilingLookup::FilingLookup(QVector<AddressPair> rows) : rows_(std::move(rows)) {
    byIp_.reserve(rows_.size());
    byMac_.reserve(rows_.size());
    // Keys are upper-cased, and a key already present keeps its earlier index.
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Only the topmost row with a value is ever found: later duplicates stay out.
        const QString ip = rows_.at(i).ip.toUpper();
        if (!byIp_.contains(ip)) byIp_.insert(ip, i);
        const QString mac = rows_.at(i).mac.toUpper();
        if (!byMac_.contains(mac)) byMac_.insert(mac, i);
    }
}

QString FindMacOfIp(const FilingLookup& filing, const QString& ip, LookupTrace& trace) {
    // An empty list returns before Settle, so the trace stays untouched and selectedRow can remain
    // unset.
    if (filing.size() == 0) return QString();
    const qsizetype found = Settle(filing, filing.firstByIp(ip.toUpper()), trace);
    return found >= 0 ? filing.row(found).mac : QString();
}

QString FindIpOfMac(const FilingLookup& filing, QString& mac, LookupTrace& trace) {
    mac = mac.toUpper();
    if (filing.size() == 0) return QString();
    const qsizetype found = Settle(filing, filing.firstByMac(mac), trace);
    return found >= 0 ? filing.row(found).ip : QString();
}

void CompareScanRow(const FilingLookup& filing, const AddressPair& scanRow, CompareChecks checks,
                    LookupTrace& trace, QStringList& findings, QVector<Finding>* details) {
    const QString& ip = scanRow.ip;
    QString mac = scanRow.mac;
    // The no-answer marker is compared before any upper-casing.
    if (mac == kNoAnswerMarker) return;
    auto add = [&](FindingKind kind, const QString& filed) {
        const Finding f{kind, mac, ip, filed};
        findings << f.text();
        if (details) details->append(f);
    };
    if (checks.ipCheck) {
        // Both checks write the same trace, so when both run, the MAC lookup's position is the one
        // left.
        const QString filedMac = FindMacOfIp(filing, ip, trace);
        // Exact comparison: a filed MAC in another case counts as another MAC.
        if (filedMac.isEmpty())
            add(FindingKind::IpNotAssigned, QString());
        else if (filedMac != mac)
            add(FindingKind::IpFiledForOther, filedMac);
    }
    if (checks.macCheck) {
        // mac is upper-cased in place here, and add reads it by reference. MAC-check findings
        // therefore carry the upper-cased MAC, while an IP-check finding already added keeps the
        // row's original spelling.
        const QString filedIp = FindIpOfMac(filing, mac, trace);
        if (filedIp.isEmpty())
            add(FindingKind::MacNotFiled, QString());
        else if (filedIp != ip)
            add(FindingKind::MacFiledWithOther, filedIp);
    }
}

FullComparison CompareAll(const QVector<AddressPair>& scanRows, const FilingLookup& filing,
                          CompareChecks checks) {
    FullComparison out;
    // One trace serves every row, so it ends where the last row's lookups left it.
    for (const AddressPair& row : scanRows)
        CompareScanRow(filing, row, checks, out.trace, out.findings, &out.details);
    return out;
}

}  // namespace zelvarin
