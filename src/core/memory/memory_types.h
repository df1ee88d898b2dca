#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

namespace zelvarin {

// What the network looked like over time, kept in tables of our own beside the filing table.
// Times are seconds since the epoch in the database and QDateTime here.

// One answering (IP, MAC) pair as seen over every run.
struct Sighting {
    QString ip;
    QString mac;
    QString name;
    QString workgroup;
    QDateTime firstSeen;
    QDateTime lastSeen;
    qint64 timesSeen = 0;
};

// Incident kinds by their script names: the four finding kinds and the one of a machine
// expected online that stopped answering.
inline const QString kExpectedHostDown = QStringLiteral("expected-host-down");
inline const QString kIpConflict = QStringLiteral("ip-conflict");

enum class IncidentState { Open, Acknowledged, Closed };
QString IncidentStateName(IncidentState state);  // "open", "acknowledged", "closed"

// Why an incident was closed.
inline const QString kClosedCorrected = QStringLiteral("corrected");
inline const QString kClosedFiled = QStringLiteral("filed");
inline const QString kClosedIgnored = QStringLiteral("ignored");
inline const QString kClosedGone = QStringLiteral("gone");

struct Incident {
    qint64 id = 0;
    QString kind;
    QString ip;
    QString mac;
    QString filed;
    IncidentState state = IncidentState::Open;
    QString reason;  // empty while not closed
    QDateTime firstSeen;
    QDateTime lastSeen;
    qint64 timesSeen = 0;
    QString note;
    QString sensor;
};

// What an ignore rule matches on.
enum class IgnoreMatch { Mac, MacPrefix, Ip, IpRange };
QString IgnoreMatchName(IgnoreMatch match);  // "mac", "mac-prefix", "ip", "ip-range"

struct IgnoreRule {
    qint64 id = 0;
    IgnoreMatch match = IgnoreMatch::Mac;
    QString first;  // the MAC, the prefix XX-XX-XX, the IP, or the range's first IP
    QString last;   // the range's last IP; empty otherwise
    QString kind;   // one incident kind only; empty: every kind
    QString until;  // YYYY-MM-DD, the last day the rule holds; empty: for good
    QString note;
};

// One change between the last two runs over a range.
enum class ChangeKind { NewMac, Gone, MacChanged, FlipFlop };
QString ChangeKindName(ChangeKind kind);  // "new-mac", "gone", "mac-changed", "flip-flop"

struct RunChange {
    ChangeKind kind = ChangeKind::NewMac;
    QString ip;
    QString mac;     // the MAC now (gone: the MAC that left)
    QString oldMac;  // mac-changed, flip-flop: the MAC before
    QString rangeKey;
    QDateTime at;
};

struct MachineExpectedOnline {
    qint64 recordId = 0;
    QString ip;
    QString mac;
    int silentRuns = 0;
};

}  // namespace zelvarin
