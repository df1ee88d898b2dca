/*
 * Locates the raw-socket helper, checks whether ARP frames or raw ICMP can go out directly or only
 * through that helper, and words the resulting problems for the user. CheckRawAccess produces a
 * RawAccess; HelperProblemText turns its kind into the clause naming the helper's trouble, and
 * ArpFallbackText builds on that clause with the ARP fallback's limits and a suggested remedy.
 */
#include "core/scan/raw_access.h"

#include "core/install/installed_program.h"
#include "core/scan/arp_raw.h"
#include "core/scan/echo_socket.h"
#include "core/scan/netraw_channel.h"
#include "netraw/arp_turn.h"

#include <QCoreApplication>

#include <chrono>

namespace zelvarin {

QString ChooseNetrawHelperPath(const QString& programFolder, bool installed,
                               const QString& installedHelper) {
    if (installed) return installedHelper;
    return programFolder + u'/' + QLatin1String(kNetrawHelperName);
}

QString NetrawHelperPath() {
    // applicationDirPath needs an application object, so without one no path is looked up at all.
    if (!QCoreApplication::instance()) return {};
    return ChooseNetrawHelperPath(QCoreApplication::applicationDirPath(), RunsInstalled(),
                                  InstalledHelperPath());
}

RawAccess CheckRawAccess(NetrawService service, const QString& helperPath) {
    RawAccess access;
    access.helperPath = helperPath.isEmpty() ? NetrawHelperPath() : helperPath;
    // For ARP a separate check decides; for ICMP the test is whether a raw echo socket opens right
    // now.
    const bool direct = service == NetrawService::Arp
                            ? RawArpAllowed()
                            : EchoSocket::Open(EchoSocketKind::Raw) != nullptr;
    // The default kind is Direct, returned with the helper path still filled in.
    if (direct) return access;
    // The helper start is handed this RawAccess, and it is returned as the start leaves it; the
    // start's own return value is not used.
    NetrawChannel::Start(access.helperPath, service, &access);
    return access;
}

namespace {

QString LockFile() {
    return QStringLiteral("本机的ARP锁文件") + QLatin1String(netraw::kArpLockPath);
}

// `first` goes between the admin phrase and the command, naming a step to take beforehand; empty
// means the command alone.
QString TmpfilesMend(const QString& first) {
    return QStringLiteral("可由管理员") + first +
           QStringLiteral("执行: systemd-tmpfiles --create zelvarin.conf");
}

QString GroupMend() {
    return QStringLiteral("可由管理员执行: adduser 用户名 ") + QLatin1String(kNetrawGroup) +
           QStringLiteral("，重新登录后生效");
}

// The causes that concern the capability itself: the message then says first that this
// program lacks it, which is why the helper was asked at all.
bool CapabilityMissing(RawAccessKind kind) {
    // The four kinds where the helper cannot supply the capability; lock, start, turn and mid-scan
    // failures are excluded, so their messages open without the lead-in about this program lacking
    // the right.
    return kind == RawAccessKind::HelperMissing || kind == RawAccessKind::HelperNotPermitted ||
           kind == RawAccessKind::HelperNoCapability || kind == RawAccessKind::HelperNoNewPrivs;
}

}  // namespace

// Every case builds on the helper's path text; Direct and Helper leave the switch and end with an
// empty string.
QString HelperProblemText(const RawAccess& access, const QString& packets) {
    const QString helper = QStringLiteral("辅助程序") + access.helperPath;
    const QString right =
        QStringLiteral("发送原始") + packets + QStringLiteral("包的权限(CAP_NET_RAW)");
    const QString group = QLatin1String(kNetrawGroup) + QStringLiteral("组的成员");
    switch (access.kind) {
        case RawAccessKind::Direct:
        case RawAccessKind::Helper:
            break;
        case RawAccessKind::HelperMissing:
            return QStringLiteral("找不到") + helper;
        case RawAccessKind::HelperNotPermitted:
            return helper + QStringLiteral("只允许") + group + QStringLiteral("运行");
        case RawAccessKind::HelperNoCapability:
            return helper + QStringLiteral("没有") + right;
        case RawAccessKind::HelperNoNewPrivs:
            return helper + QStringLiteral("在no_new_privs限制下得不到") + right;
        case RawAccessKind::HelperFailed:
            // An error of 0 means the helper gave no system reason, so no parenthesised
            // explanation is added.
            if (access.error == 0) return helper + QStringLiteral("无法运行");
            return helper + QStringLiteral("无法运行(") + qt_error_string(access.error) + u')';
        case RawAccessKind::HelperLockMissing:
            return helper + QStringLiteral("找不到") + LockFile();
        case RawAccessKind::HelperLockNotPermitted:
            return helper + QStringLiteral("无权打开") + LockFile() + QStringLiteral("(只允许") +
                   group + QStringLiteral("打开)");
        case RawAccessKind::HelperLockWrong:
            return helper + QStringLiteral("拒绝使用") + LockFile() +
                   QStringLiteral("：它不是root所有的普通文件");
        case RawAccessKind::HelperBusy:
            // The turn wait is shown in whole seconds.
            return helper + QStringLiteral("等待") +
                   QString::number(std::chrono::seconds(netraw::kTurnWait).count()) +
                   QStringLiteral("秒仍未轮到发送") + packets + QStringLiteral("包：ARP锁文件") +
                   QLatin1String(netraw::kArpLockPath) + QStringLiteral("一直被本机的其他程序占用");
        case RawAccessKind::HelperBrokeOff:
            return helper + QStringLiteral("在扫描中途停止了响应");
    }
    return {};
}

QString ArpFallbackText(const RawAccess& access) {
    // Usable access needs no message.
    if (access.usable()) return {};
    const QString helper = QStringLiteral("辅助程序") + access.helperPath;
    // Some kinds below replace this clause with wording that refers back to the right the lead-in
    // sentence has just named.
    QString problem = HelperProblemText(access, QStringLiteral("ARP"));
    QString mend;
    // Start failures, a busy lock and a helper that broke off get no remedy line.
    switch (access.kind) {
        case RawAccessKind::Direct:
        case RawAccessKind::Helper:
        case RawAccessKind::HelperFailed:
        case RawAccessKind::HelperBusy:
        case RawAccessKind::HelperBrokeOff:
            break;
        case RawAccessKind::HelperMissing:
            problem = QStringLiteral("本程序所在的文件夹中也找不到") + helper;
            // Suggests installing the helper in the program's folder and granting it the
            // capability with setcap.
            mend = QStringLiteral("请把") + QLatin1String(kNetrawHelperName) +
                   QStringLiteral(
                       "安装在本程序所在的文件夹中，并由管理员执行: setcap "
                       "cap_net_raw+ep ") +
                   access.helperPath;
            break;
        case RawAccessKind::HelperNotPermitted:
        // Both kinds are cured by group membership, so they share one remedy.
        case RawAccessKind::HelperLockNotPermitted:
            mend = GroupMend();
            break;
        case RawAccessKind::HelperNoCapability:
            problem = helper + QStringLiteral("也没有这一权限");
            mend = QStringLiteral("可由管理员执行: setcap cap_net_raw+ep ") + access.helperPath;
            break;
        case RawAccessKind::HelperNoNewPrivs:
            problem = helper + QStringLiteral("在no_new_privs限制下得不到这一权限");
            break;
        case RawAccessKind::HelperLockMissing:
            mend = TmpfilesMend(QString());
            break;
        case RawAccessKind::HelperLockWrong:
            // A lock file of the wrong kind has to be deleted before tmpfiles recreates it.
            mend = TmpfilesMend(QStringLiteral("删除它后"));
            break;
    }
    // The kernel keeps one MAC per address, and keeps trusting it for its reachable time,
    // whatever became of the host meanwhile.
    QString text = CapabilityMissing(access.kind)
                       ? QStringLiteral("本程序没有发送原始ARP包的权限(CAP_NET_RAW)，") + problem
                       : problem;
    // Appended to every unusable case: the fallback is slower, cannot see address conflicts, and
    // may keep showing hosts that just went offline.
    text += QStringLiteral(
        "，ARP方式改由系统解析地址，速度较慢，也看不出IP地址冲突；"
        "刚离线的主机在约一分钟内仍可能显示为有响应。");
    // The remedy goes on its own CRLF line, and only for kinds that have one.
    if (!mend.isEmpty()) text += QStringLiteral("\r\n") + mend;
    return text;
}

}  // namespace zelvarin
