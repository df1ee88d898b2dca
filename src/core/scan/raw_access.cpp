#include "core/scan/raw_access.h"

#include "core/install/installed_program.h"
#include "core/scan/arp_raw.h"
#include "core/scan/echo_socket.h"
#include "core/scan/netraw_channel.h"

#include <QCoreApplication>

namespace zelvarin {

QString ChooseNetrawHelperPath(const QString& programFolder, bool installed,
                               const QString& installedHelper) {
    if (installed) return installedHelper;
    return programFolder + u'/' + QLatin1String(kNetrawHelperName);
}

QString NetrawHelperPath() {
    if (!QCoreApplication::instance()) return {};
    return ChooseNetrawHelperPath(QCoreApplication::applicationDirPath(), RunsInstalled(),
                                  InstalledHelperPath());
}

RawAccess CheckRawAccess(NetrawService service, const QString& helperPath) {
    RawAccess access;
    access.helperPath = helperPath.isEmpty() ? NetrawHelperPath() : helperPath;
    const bool direct = service == NetrawService::Arp
                            ? RawArpAllowed()
                            : EchoSocket::Open(EchoSocketKind::Raw) != nullptr;
    if (direct) return access;
    NetrawChannel::Start(access.helperPath, service, &access.kind);
    return access;
}

QString HelperProblemText(const RawAccess& access, const QString& packets) {
    const QString helper = QStringLiteral("辅助程序") + access.helperPath;
    const QString right =
        QStringLiteral("发送原始") + packets + QStringLiteral("包的权限(CAP_NET_RAW)");
    switch (access.kind) {
        case RawAccessKind::Direct:
        case RawAccessKind::Helper:
            break;
        case RawAccessKind::HelperMissing:
            return QStringLiteral("找不到") + helper;
        case RawAccessKind::HelperNotPermitted:
            return helper + QStringLiteral("只允许") + QLatin1String(kNetrawGroup) +
                   QStringLiteral("组的成员运行");
        case RawAccessKind::HelperNoCapability:
            return helper + QStringLiteral("没有") + right;
        case RawAccessKind::HelperNoNewPrivs:
            return helper + QStringLiteral("在no_new_privs限制下得不到") + right;
        case RawAccessKind::HelperFailed:
            return helper + QStringLiteral("无法运行");
    }
    return {};
}

QString ArpFallbackText(const RawAccess& access) {
    const QString helper = QStringLiteral("辅助程序") + access.helperPath;
    QString problem;
    QString mend;
    switch (access.kind) {
        case RawAccessKind::Direct:
        case RawAccessKind::Helper:
            return {};
        case RawAccessKind::HelperMissing:
            problem = QStringLiteral("本程序所在的文件夹中也找不到") + helper;
            mend = QStringLiteral("请把") + QLatin1String(kNetrawHelperName) +
                   QStringLiteral(
                       "安装在本程序所在的文件夹中，并由管理员执行: setcap "
                       "cap_net_raw+ep ") +
                   access.helperPath;
            break;
        case RawAccessKind::HelperNotPermitted:
            problem = helper + QStringLiteral("只允许") + QLatin1String(kNetrawGroup) +
                      QStringLiteral("组的成员运行");
            mend = QStringLiteral("可由管理员执行: adduser 用户名 ") + QLatin1String(kNetrawGroup) +
                   QStringLiteral("，重新登录后生效");
            break;
        case RawAccessKind::HelperNoCapability:
            problem = helper + QStringLiteral("也没有这一权限");
            mend = QStringLiteral("可由管理员执行: setcap cap_net_raw+ep ") + access.helperPath;
            break;
        case RawAccessKind::HelperNoNewPrivs:
            problem = helper + QStringLiteral("在no_new_privs限制下得不到这一权限");
            break;
        case RawAccessKind::HelperFailed:
            problem = helper + QStringLiteral("无法运行");
            break;
    }
    // The kernel keeps trusting a neighbour entry for its reachable time, whatever became
    // of the host meanwhile.
    QString text = QStringLiteral("本程序没有发送原始ARP包的权限(CAP_NET_RAW)，") + problem +
                   QStringLiteral(
                       "，ARP方式改由系统解析地址，速度较慢；"
                       "刚离线的主机在约一分钟内仍可能显示为有响应。");
    if (!mend.isEmpty()) text += QStringLiteral("\r\n") + mend;
    return text;
}

}  // namespace zelvarin
