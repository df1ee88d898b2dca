#include "core/scan/ping.h"

#include "core/filing/record_rules.h"
#include "core/scan/echo_netraw.h"

#include <QRandomGenerator>
#include <QStringList>

#include <arpa/inet.h>

#include <atomic>

namespace zelvarin {

namespace {

// inet_pton's rule: "010" could mean 8 to one reader and 10 to another, so it is refused.
std::optional<int> StrictOctet(QStringView part) {
    if (part.isEmpty() || part.size() > 3) return std::nullopt;
    if (part.size() > 1 && part.front() == u'0') return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255) return std::nullopt;
    return value;
}

// Each ping carries a sequence number of its own, so a late reply to an earlier ping is
// never taken for the answer to this one.
quint16 NextSequence() {
    static std::atomic<quint16> sequence{0};
    return ++sequence;
}

}  // namespace

std::optional<quint32> PingTargetAddress(const QString& text) {
    if (!IsValidIpText(text)) return std::nullopt;
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) return std::nullopt;
    quint32 host = 0;
    for (const QString& part : parts) {
        const std::optional<int> octet = StrictOctet(part);
        if (!octet) return std::nullopt;
        host = host << 8 | quint32(*octet);
    }
    return htonl(host);
}

PingOutcome PingHost(const QString& address, int timeoutMs, EchoTransport* transport) {
    PingOutcome outcome;
    const std::optional<quint32> target = PingTargetAddress(address);
    if (!target) return outcome;
    if (!transport) {
        outcome.noSocket = true;
        return outcome;
    }
    // A raw socket sees every echo reply the host receives: a random identifier keeps
    // another program's pings apart from ours.
    const auto id = quint16(QRandomGenerator::global()->bounded(0x10000));
    const auto rtt = transport->echo(*target, id, NextSequence(), timeoutMs);
    if (rtt) outcome.ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(*rtt).count());
    return outcome;
}

PingOutcome PingHost(const QString& address, int timeoutMs) {
    // Nothing is opened for an address that will not be pinged.
    if (!PingTargetAddress(address)) return {};
    const std::unique_ptr<EchoTransport> transport = OpenEchoTransport();
    return PingHost(address, timeoutMs, transport.get());
}

QString PingMessage(const QString& address, const PingOutcome& outcome) {
    if (!outcome.ms) return QStringLiteral("Ping[") + address + QStringLiteral("]此IP超时");
    return QStringLiteral("Ping[") + address + QStringLiteral("]此IP响应时间") +
           QString::number(*outcome.ms) + QStringLiteral("毫秒");
}

QString PingUnavailableText(const RawAccess& access) {
    QString helper = HelperProblemText(access, QStringLiteral("ICMP"));
    if (helper.isEmpty()) helper = QStringLiteral("本程序也没有发送原始ICMP包的权限(CAP_NET_RAW)");
    QString text = QStringLiteral(
                       "本程序无法发送Ping(ICMP回显请求)：系统不允许本用户使用ICMP数据报套接字"
                       "(net.ipv4.ping_group_range)，") +
                   helper +
                   QStringLiteral(
                       "，Ping结果将一律显示为超时。\r\n"
                       "可由管理员执行: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"");
    if (access.kind == RawAccessKind::HelperNoCapability)
        text += QStringLiteral("\r\n或: setcap cap_net_raw+ep ") + access.helperPath;
    return text;
}

QString PingUnavailableText() {
    return PingUnavailableText(CheckRawAccess(NetrawService::Echo));
}

}  // namespace zelvarin
