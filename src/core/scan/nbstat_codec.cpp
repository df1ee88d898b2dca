#include "core/scan/nbstat_codec.h"

#include <QStringDecoder>

namespace zelvarin {

namespace {
// RFC 1002 4.2.18: the name table starts after the 56-byte header, question name and
// RR fields of a NODE STATUS RESPONSE; the first byte there is NUM_NAMES.
constexpr qsizetype kNameCountOffset = 56;
constexpr qsizetype kFirstNameOffset = 57;
constexpr qsizetype kNameEntrySize = 18;  // 15 name bytes, suffix, 2 flag bytes
constexpr qsizetype kUnitIdSize = 6;
}  // namespace

QByteArray NbstatRequest() {
    QByteArray r(kNbstatRequestSize, '\0');
    r[5] = 0x01;   // QDCOUNT = 1
    r[12] = 0x20;  // encoded name length
    // First-level encoding of "*" (0x2A) padded with fifteen 0x00 bytes.
    r[13] = 'C';
    r[14] = 'K';
    for (int i = 15; i <= 44; ++i) r[i] = 'A';
    r[45] = 0x00;
    r[47] = 0x21;  // NBSTAT
    r[49] = 0x01;  // IN
    return r;
}

std::optional<NodeStatus> DecodeNodeStatus(const char* data, qsizetype length) {
    if (data == nullptr || length <= kNameCountOffset) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const qsizetype n = bytes[kNameCountOffset];
    if (n == 0) return std::nullopt;
    const qsizetype unitIdOffset = kFirstNameOffset + kNameEntrySize * n;
    if (unitIdOffset + kUnitIdSize > length) return std::nullopt;

    NodeStatus status;
    status.names.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype at = kFirstNameOffset + kNameEntrySize * k;
        NameEntry e;
        e.name = QByteArray(data + at, 15);
        e.suffix = bytes[at + 15];
        e.group = (bytes[at + 16] & 0x80) != 0;  // NAME_FLAGS high byte, G bit
        status.names.append(e);
    }
    for (qsizetype i = 0; i < kUnitIdSize; ++i) status.unitId[i] = bytes[unitIdOffset + i];
    return status;
}

QString DecodeNetBiosName(const QByteArray& name15) {
    // The converter drops a lead byte that the end of the field cuts off; a space after it
    // makes that a bad character like any other, and goes with the padding.
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    QString s = gbk.isValid() ? gbk.decode(name15 + ' ') : QString::fromLatin1(name15);
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == u' ') ++begin;
    while (end > begin && s.at(end - 1) == u' ') --end;
    return s.mid(begin, end - begin);
}

NetBiosNames Udp137Names(const QVector<NameEntry>& names) {
    NetBiosNames out;
    QString remembered;  // workgroup seen so far in this reply only
    const qsizetype count = std::min<qsizetype>(names.size(), 2);
    for (qsizetype k = 0; k < count; ++k) {
        const NameEntry& e = names.at(k);
        const QString name = DecodeNetBiosName(e.name);
        if (e.group) {
            if (e.suffix == 0x00) remembered = name;
            out.workgroup = remembered;
        } else {
            out.computerName = name;
        }
    }
    return out;
}

AdapterStatus ToAdapterStatus(const NodeStatus& reply) {
    AdapterStatus s;
    s.mac = reply.unitId;
    s.nameCount = static_cast<std::uint16_t>(reply.names.size());
    s.names = reply.names;
    return s;
}

NetBiosNames AdapterStatusNames(const AdapterStatus& status) {
    NetBiosNames out;
    const qsizetype count =
        std::min<qsizetype>({qsizetype(status.nameCount), qsizetype(status.names.size()), 2});
    for (qsizetype k = 0; k < count; ++k) {
        const NameEntry& e = status.names.at(k);
        (e.group ? out.workgroup : out.computerName) = DecodeNetBiosName(e.name);
    }
    return out;
}

QString MacText(const MacBytes& mac) {
    QString s;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i) s += u'-';
        s += QStringLiteral("%1").arg(mac[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

}  // namespace zelvarin
