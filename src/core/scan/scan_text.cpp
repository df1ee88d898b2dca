/*
 * Builds the texts the scan window shows: progress percentages, the end-of-scan summary, method
 * captions and dashed MAC text.
 */
#include "core/scan/scan_text.h"

#include <cmath>

namespace zelvarin {

int ProgressPercent(int a, int first, int last) {
    double remaining;
    double span;
    if (last < first) {
        remaining = a - last;
        span = first - last + 1;
    } else {
        remaining = last - a;
        span = last - first + 1;
    }
    // Works in either direction: with first=1 and last=255, address 1 gives
    // floor((1-254/255)*100)=0 and 255 gives 100; a walk from 255 down to 1 also starts at 0.
    return static_cast<int>(std::floor((1.0 - remaining / span) * 100.0));
}

QString ProgressText(int percent) {
    return QString::number(percent) + u'%';
}

QString ScanSummary(int probed, int responded) {
    return QStringLiteral("扫描结束！\r\n共扫描%1个IP，有响应IP数%2个").arg(probed).arg(responded);
}

QString ScanSummaryWithDuration(int probed, int responded, qint64 elapsedMs) {
    // Two decimals of seconds, so 420 ms reads as 0.42.
    return ScanSummary(probed, responded) +
           QStringLiteral("，用时%1秒").arg(double(elapsedMs) / 1000.0, 0, 'f', 2);
}

QString ScanMethodCaption(ScanMethod method) {
    switch (method) {
        case ScanMethod::Udp137:
            return QStringLiteral("UDP 137(快)");
        case ScanMethod::Arp:
            return QStringLiteral("ARP方式(中)");
        case ScanMethod::NetBios:
            return QStringLiteral("NetBios API");
    }
    return QString();
}

QString MacFromDigits(const QString& digits) {
    QString out;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        if (i) out += u'-';
        // An odd count leaves a single digit at the end: "ABC" gives "AB-C".
        out += digits.mid(i, 2);
    }
    return out;
}

}  // namespace zelvarin
