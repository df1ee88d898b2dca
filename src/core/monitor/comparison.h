#pragma once

#include "core/filing/filing_record.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zelvarin {

// The two columns of a list row that the comparison reads: "IP地址" and "MAC地址".
struct AddressPair {
    QString ip;
    QString mac;
};

// The IP and MAC of filed records, in their order: the filing rows a comparison reads.
QVector<AddressPair> AddressPairsOf(const QVector<FilingRecord>& records);

// The four finding texts; MAC and IP are the scan row's.
QString FindingIpFiledForOther(const QString& mac, const QString& ip, const QString& filedMac);
QString FindingIpNotAssigned(const QString& mac, const QString& ip);
QString FindingMacFiledWithOther(const QString& mac, const QString& ip, const QString& filedIp);
QString FindingMacNotFiled(const QString& mac, const QString& ip);
// "IP地址冲突：<ip> 由 <mac1> 和 <mac2> 同时应答", further MACs joined to mac2 by "、".
QString FindingIpConflict(const QString& ip, const QString& mac, const QStringList& otherMacs);

// What a finding says, for scripts: its kind, the scan row's MAC and IP, and what the
// register holds instead (the filed MAC or IP; empty where nothing is filed).
// IpConflict: several MACs answered ARP for one address in one scan; mac is the lowest,
// otherMacs the rest, filed stays empty.
enum class FindingKind {
    IpFiledForOther,
    IpNotAssigned,
    MacFiledWithOther,
    MacNotFiled,
    IpConflict
};
struct Finding {
    FindingKind kind;
    QString mac;
    QString ip;
    QString filed;
    QStringList otherMacs = {};
    QString text() const;  // the finding's own text, as the findings list shows it
};

// A monitor row's time stamp: the short date, "；", the time (with seconds, so that runs a
// moment apart differ).
QString FindingStamp(const QDateTime& at, const QLocale& locale = QLocale::system());

// The filed records in ascending ID order, with an index built once so that each lookup
// gives the answer of a walk from the top (first match wins) without walking.
class FilingLookup {
  public:
    explicit FilingLookup(QVector<AddressPair> rows);
    qsizetype size() const { return rows_.size(); }
    const AddressPair& row(qsizetype i) const { return rows_.at(i); }
    // First row whose upper-cased IP (MAC) equals `key`, which must be upper-cased; -1 if none.
    qsizetype firstByIp(const QString& key) const { return byIp_.value(key, -1); }
    qsizetype firstByMac(const QString& key) const { return byMac_.value(key, -1); }

  private:
    QVector<AddressPair> rows_;
    QHash<QString, qsizetype> byIp_;
    QHash<QString, qsizetype> byMac_;
};

// Where the lookups leave the filing list: a walk selects every row it passes, so the
// selection ends on the row found, or on the last row when nothing matched; a miss also
// gives the filing list the keyboard focus (while the window is shown).
struct LookupTrace {
    std::optional<qsizetype> selectedRow;  // unset: no lookup walked a non-empty list
    bool focusFilingList = false;
};

// The filed MAC of the first filing row whose IP equals `ip`, ignoring case; empty if none.
QString FindMacOfIp(const FilingLookup& filing, const QString& ip, LookupTrace& trace);
// The filed IP of the first filing row whose MAC equals `mac`, ignoring case; empty if none.
// Upper-cases `mac` in place: the caller goes on with the upper-cased text.
QString FindIpOfMac(const FilingLookup& filing, QString& mac, LookupTrace& trace);

// "以MAC为准" turns on the IP check, "以IP为准" the MAC check.
struct CompareChecks {
    bool ipCheck = true;
    bool macCheck = true;
};

// One scan row against the filing list: appends zero, one or two finding texts, the IP
// check's first. Silent rows yield nothing.
void CompareScanRow(const FilingLookup& filing, const AddressPair& scanRow, CompareChecks checks,
                    LookupTrace& trace, QStringList& findings, QVector<Finding>* details = nullptr);

struct FullComparison {
    QStringList findings;
    QVector<Finding> details;  // the same findings, one for one
    LookupTrace trace;
};

// Adds an IpConflict finding for a scan row that several MACs answered for.
void AddIpConflict(FullComparison& result, const QString& ip, const QString& mac,
                   const QStringList& otherMacs);

// Every scan row in list order (the full comparison without its list selections).
FullComparison CompareAll(const QVector<AddressPair>& scanRows, const FilingLookup& filing,
                          CompareChecks checks);

}  // namespace zelvarin
