#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace zelvarin {

// What a silent row shows and writes in its MAC column.
inline const QString kNoAnswerMarker = QStringLiteral("IP无响应");

enum class ScanMethod { Udp137, Arp, NetBios };

// How an ARP scan got its hardware addresses: from frames of its own, sent by this process
// (root) or by the raw-socket helper, or from the kernel's neighbour table (for the whole run,
// or for its rest once the helper gave up). None: not an ARP scan.
enum class ArpSource { None, OwnSocket, Helper, NeighbourTable };

// As the memory stores it: "", "socket", "helper", "neighbour-table".
inline QString ArpSourceName(ArpSource source) {
    switch (source) {
        case ArpSource::None:
            break;
        case ArpSource::OwnSocket:
            return QStringLiteral("socket");
        case ArpSource::Helper:
            return QStringLiteral("helper");
        case ArpSource::NeighbourTable:
            return QStringLiteral("neighbour-table");
    }
    return QString();
}

// Whether every machine that claims an address was heard: own frames hear each reply, the
// neighbour table keeps one MAC per address.
inline bool HeardEveryClaim(ArpSource source) {
    return source == ArpSource::OwnSocket || source == ArpSource::Helper;
}

// One row of the scan list: item text and sub-items 1 to 4.
struct ScanRow {
    QString number;  // answering rows so far, this one included; empty for a silent row
    QString ip;
    QString mac;  // empty on a silent row
    QString computerName;
    QString workgroup;
    bool answered = true;
    // ARP: the other hardware addresses that answered for `ip` in the same scan (MAC text,
    // sorted); `mac` is the lowest of them all, so that a conflict reads the same every time.
    QStringList otherMacs = {};

    bool isSilent() const { return !answered; }
    bool operator==(const ScanRow&) const = default;
};

// A row for an address that gave no answer.
inline ScanRow SilentRow(const QString& ip) {
    return {QString(), ip, QString(), QString(), QString(), false};
}

// The MAC column as the lists, files and outputs show it: silent rows carry the marker.
inline QString MacColumnText(const ScanRow& row) {
    return row.answered ? row.mac : kNoAnswerMarker;
}

// A row from the five columns as shown or written: the marker in the MAC column makes it
// silent, whatever the other columns hold.
inline ScanRow ScanRowFromColumns(const QString& number, const QString& ip, const QString& mac,
                                  const QString& computerName, const QString& workgroup) {
    const bool answered = mac != kNoAnswerMarker;
    return {number, ip, answered ? mac : QString(), computerName, workgroup, answered};
}

}  // namespace zelvarin

Q_DECLARE_METATYPE(zelvarin::ScanRow)
