/*
 * Turns a scanned address row, and a comparison finding with its time, into compact single-line
 * JSON objects, using the field names fixed here. Both functions build a QJsonObject and serialise
 * it in compact form, so the bytes hold no indentation or line end.
 */
#include "core/export/json_lines.h"

#include "core/vendors/mac_vendors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zelvarin {

QByteArray ScanRowJson(const ScanRow& row) {
    const QJsonObject o{{QStringLiteral("number"), row.number},
                        {QStringLiteral("ip"), row.ip},
                        {QStringLiteral("mac"), MacColumnText(row)},
                        {QStringLiteral("name"), row.computerName},
                        {QStringLiteral("workgroup"), row.workgroup},
                        {QStringLiteral("answered"), !row.isSilent()},
                        {QStringLiteral("vendor"), SharedMacVendors().vendorOf(row.mac)},
                        {QStringLiteral("other_macs"), QJsonArray::fromStringList(row.otherMacs)}};
    // Compact output ends without a newline, so the caller adds the line end between records.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Each enumerator has its name; a value outside them reaches the final return and gives an empty
// kind.
QString FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::IpFiledForOther:
            return QStringLiteral("ip-filed-for-other");
        case FindingKind::IpNotAssigned:
            return QStringLiteral("ip-not-assigned");
        case FindingKind::MacFiledWithOther:
            return QStringLiteral("mac-filed-with-other");
        case FindingKind::MacNotFiled:
            return QStringLiteral("mac-not-filed");
        case FindingKind::IpConflict:
            return QStringLiteral("ip-conflict");
    }
    return QString();
}

QByteArray FindingJson(const Finding& finding, const QDateTime& at) {
    const QJsonObject o{
        {QStringLiteral("time"), at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate)},
        {QStringLiteral("kind"), FindingKindName(finding.kind)},
        {QStringLiteral("ip"), finding.ip},
        {QStringLiteral("mac"), finding.mac},
        {QStringLiteral("filed"), finding.filed},
        {QStringLiteral("text"), finding.text()}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace zelvarin
