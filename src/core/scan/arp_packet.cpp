/*
 * Converts between Qt byte arrays and the netraw ARP frame routines: it builds a request frame,
 * parses a reply into ArpReply, and formats a MAC as twelve uppercase hex digits with no
 * separators.
 */
#include "core/scan/arp_packet.h"

#include "netraw/arp_frame.h"

namespace zelvarin {

QByteArray ArpRequestFrame(const ArpAsker& asker, quint32 target) {
    const netraw::ArpFrame f = netraw::ArpRequestFrame(asker.mac, asker.ip, target);
    return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}

std::optional<ArpReply> ParseArpReply(const char* frame, qsizetype length) {
    // A negative length would become a huge size_t in the parser.
    if (length < 0) return std::nullopt;
    const auto fields = netraw::ParseArpReplyFrame(reinterpret_cast<const std::uint8_t*>(frame),
                                                   std::size_t(length));
    if (!fields) return std::nullopt;
    ArpReply r;
    r.senderIp = fields->senderIp;
    r.senderMac = fields->senderMac;
    r.targetIp = fields->targetIp;
    r.etherSource = fields->etherSource;
    return r;
}

QString MacDigits(const MacBytes& mac) {
    static const char kHex[] = "0123456789ABCDEF";
    QString s;
    for (auto b : mac) {
        // High nibble first: byte 0x3A gives "3A".
        s += QLatin1Char(kHex[b >> 4]);
        s += QLatin1Char(kHex[b & 0x0F]);
    }
    return s;
}

}  // namespace zelvarin
