#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace zelvarin {

// The marker a silent row carries in its MAC column.
inline const QString kNoAnswerMarker = QStringLiteral("IP无响应");

enum class ScanMethod { Udp137, Arp, NetBios };

// What the two NetBIOS probes report for the last address probed.
struct ProbeResult {
    QString Mac;
    QString ComputerName;
    QString Workgroup;
};

// One row of the scan list: item text and sub-items 1 to 4.
struct ScanRow {
    QString number;  // answering rows so far, this one included; empty for a silent row
    QString ip;
    QString mac;  // MAC text, or the no-answer marker
    QString computerName;
    QString workgroup;
    // ARP: the other hardware addresses that answered for `ip` in the same scan (MAC text,
    // sorted); `mac` is the lowest of them all, so that a conflict reads the same every time.
    QStringList otherMacs = {};

    bool isSilent() const { return mac == kNoAnswerMarker; }
    bool operator==(const ScanRow&) const = default;
};

}  // namespace zelvarin

Q_DECLARE_METATYPE(zelvarin::ScanRow)
