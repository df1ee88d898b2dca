#include "core/scan/arp_packet.h"

#include <cstring>

namespace zelvarin {

namespace {
// Ethernet II header: destination, source, EtherType.
constexpr int kEthHeader = 14;
constexpr quint16 kEtherTypeArp = 0x0806;
constexpr quint16 kEtherTypeIpv4 = 0x0800;
constexpr quint16 kHardwareEthernet = 1;
constexpr quint16 kOpRequest = 1;
constexpr quint16 kOpReply = 2;

void Put16(QByteArray& b, int at, quint16 v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

quint16 Get16(const std::uint8_t* p) {
    return quint16((p[0] << 8) | p[1]);
}

void PutBytes(QByteArray& b, int at, const void* src, int n) {
    std::memcpy(b.data() + at, src, n);
}
}  // namespace

QByteArray ArpRequestFrame(const ArpAsker& asker, quint32 target) {
    QByteArray f(kArpFrameSize, '\0');
    std::memset(f.data(), 0xFF, 6);  // broadcast destination
    PutBytes(f, 6, asker.mac.data(), 6);
    Put16(f, 12, kEtherTypeArp);
    // RFC 826 packet: hrd, pro, hln, pln, op, sha, spa, tha, tpa.
    const int a = kEthHeader;
    Put16(f, a + 0, kHardwareEthernet);
    Put16(f, a + 2, kEtherTypeIpv4);
    f[a + 4] = 6;
    f[a + 5] = 4;
    Put16(f, a + 6, kOpRequest);
    PutBytes(f, a + 8, asker.mac.data(), 6);
    PutBytes(f, a + 14, &asker.ip, 4);
    // tha stays zero: it is what we ask for.
    PutBytes(f, a + 24, &target, 4);
    return f;
}

std::optional<ArpReply> ParseArpReply(const char* frame, qsizetype length) {
    if (frame == nullptr || length < kArpFrameSize) return std::nullopt;
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame);
    if (Get16(p + 12) != kEtherTypeArp) return std::nullopt;
    const std::uint8_t* a = p + kEthHeader;
    if (Get16(a) != kHardwareEthernet || Get16(a + 2) != kEtherTypeIpv4) return std::nullopt;
    if (a[4] != 6 || a[5] != 4) return std::nullopt;
    if (Get16(a + 6) != kOpReply) return std::nullopt;
    ArpReply r;
    std::memcpy(r.senderMac.data(), a + 8, 6);
    std::memcpy(&r.senderIp, a + 14, 4);
    std::memcpy(&r.targetIp, a + 24, 4);
    return r;
}

QString MacDigits(const MacBytes& mac) {
    static const char kHex[] = "0123456789ABCDEF";
    QString s;
    for (auto b : mac) {
        s += QLatin1Char(kHex[b >> 4]);
        s += QLatin1Char(kHex[b & 0x0F]);
    }
    return s;
}

}  // namespace zelvarin
