#pragma once

#include "core/scan/nbstat_codec.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace zelvarin {

// An Ethernet frame carrying an ARP request or reply (RFC 826), 14 + 28 bytes.
constexpr int kArpFrameSize = 42;

// Who asks: the sending interface's hardware address and its IPv4 source address.
struct ArpAsker {
    MacBytes mac{};
    quint32 ip = 0;  // network byte order
};

// A broadcast "who has target? tell asker" frame.
QByteArray ArpRequestFrame(const ArpAsker& asker, quint32 target);

// What a reply says: the sender's IPv4 address and its hardware address.
struct ArpReply {
    quint32 senderIp = 0;  // network byte order
    MacBytes senderMac{};
    quint32 targetIp = 0;
    MacBytes etherSource{};  // differs from senderMac when one machine answers for another
};

// Reads a received Ethernet frame; nullopt unless it is a complete Ethernet/IPv4 ARP reply.
std::optional<ArpReply> ParseArpReply(const char* frame, qsizetype length);

// "000AE4205357": two upper-case hex digits per byte, no separators.
QString MacDigits(const MacBytes& mac);

}  // namespace zelvarin
