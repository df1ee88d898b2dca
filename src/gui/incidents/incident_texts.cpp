/*
 * Turns incident kinds, incident states with their close reasons, and run changes into the Chinese
 * captions the incident window shows. Kinds and close reasons come from fixed tables built once on
 * first use, and a key missing from a table is shown as the raw key.
 */
#include "gui/incidents/incident_texts.h"

#include <QHash>

namespace zelvarin {

QString IncidentKindText(const QString& kind) {
    static const QHash<QString, QString> kTexts{
        {QStringLiteral("ip-filed-for-other"), QStringLiteral("IP地址已备案给其他MAC")},
        {QStringLiteral("ip-not-assigned"), QStringLiteral("IP地址未分配")},
        {QStringLiteral("mac-filed-with-other"), QStringLiteral("MAC地址备案的是其他IP")},
        {QStringLiteral("mac-not-filed"), QStringLiteral("MAC地址未备案")},
        {kExpectedHostDown, QStringLiteral("应在线主机无响应")},
        {kIpConflict, QStringLiteral("IP地址冲突")},
    };
    // An unknown kind comes back unchanged, so a kind "x" shows as "x" rather than as an empty
    // cell.
    return kTexts.value(kind, kind);
}

// Open and Acknowledged return a fixed word; only Closed falls through to the reason lookup below.
QString IncidentStateText(const Incident& incident) {
    switch (incident.state) {
        case IncidentState::Open:
            return QStringLiteral("未处理");
        case IncidentState::Acknowledged:
            return QStringLiteral("已确认");
        case IncidentState::Closed:
            break;
    }
    static const QHash<QString, QString> kReasons{
        {kClosedCorrected, QStringLiteral("已纠正")},
        {kClosedFiled, QStringLiteral("已备案")},
        {kClosedIgnored, QStringLiteral("已忽略")},
        {kClosedGone, QStringLiteral("30天未见")},
    };
    // An unknown reason such as "r" is shown raw as 已关闭（r）.
    return QStringLiteral("已关闭（%1）").arg(kReasons.value(incident.reason, incident.reason));
}

QString ChangeText(const RunChange& c) {
    switch (c.kind) {
        case ChangeKind::NewMac:
            return QStringLiteral("新MAC地址：%1 出现在 %2").arg(c.mac, c.ip);
        case ChangeKind::Gone:
            return QStringLiteral("主机消失：%1（%2）").arg(c.ip, c.mac);
        case ChangeKind::MacChanged:
            return QStringLiteral("MAC地址变化：%1 由 %2 变为 %3").arg(c.ip, c.oldMac, c.mac);
        case ChangeKind::FlipFlop:
            return QStringLiteral("MAC地址来回变化：%1 由 %2 变回 %3").arg(c.ip, c.oldMac, c.mac);
    }
    // Reached only when kind holds a value outside the four enumerators; the row then shows empty
    // text.
    return QString();
}

}  // namespace zelvarin
