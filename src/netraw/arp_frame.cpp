/*
 * Builds a broadcast ARP request and reads an ARP reply at fixed offsets: 14 bytes of Ethernet
 * header, then the 28-byte ARP packet. Sixteen-bit fields go big-endian through Put16 and Get16,
 * while IPv4 addresses are copied as stored and so stay in network byte order.
 */
#include "netraw/arp_frame.h"

#include <cstring>

namespace zelvarin::netraw {

namespace {

constexpr std::size_t kEthHeader = 14;
constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint16_t kHardwareEthernet = 1;
constexpr std::uint16_t kOpRequest = 1;

// Big-endian: 0x0806 is written as 0x08 then 0x06.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

std::uint16_t Get16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

}  // namespace

ArpFrame ArpRequestFrame(const std::array<std::uint8_t, 6>& askerMac, std::uint32_t askerIp,
                         std::uint32_t target) {
    ArpFrame f{};
    std::memset(f.data(), 0xFF, 6);  // broadcast destination
    std::memcpy(f.data() + 6, askerMac.data(), 6);
    Put16(f.data() + 12, kEtherTypeArp);
    // RFC 826 packet: hrd, pro, hln, pln, op, sha, spa, tha, tpa.
    std::uint8_t* a = f.data() + kEthHeader;
    Put16(a + 0, kHardwareEthernet);
    Put16(a + 2, kEtherTypeIpv4);
    a[4] = 6;
    a[5] = 4;
    Put16(a + 6, kOpRequest);
    std::memcpy(a + 8, askerMac.data(), 6);
    std::memcpy(a + 14, &askerIp, 4);
    // tha stays zero: it is what we ask for.
    std::memcpy(a + 24, &target, 4);
    return f;
}

std::optional<ArpReplyFields> ParseArpReplyFrame(const std::uint8_t* frame, std::size_t length) {
    // Refusing short frames first keeps every offset read below within the 42 bytes.
    if (frame == nullptr || length < kArpFrameSize) return std::nullopt;
    if (Get16(frame + 12) != kEtherTypeArp) return std::nullopt;
    const std::uint8_t* a = frame + kEthHeader;
    if (Get16(a) != kHardwareEthernet || Get16(a + 2) != kEtherTypeIpv4) return std::nullopt;
    if (a[4] != 6 || a[5] != 4) return std::nullopt;
    // Only replies pass; a request carrying the same fields gives nullopt.
    if (Get16(a + 6) != kArpOpReply) return std::nullopt;
    ArpReplyFields r;
    std::memcpy(r.etherSource.data(), frame + 6, 6);
    std::memcpy(r.senderMac.data(), a + 8, 6);
    std::memcpy(&r.senderIp, a + 14, 4);
    std::memcpy(&r.targetIp, a + 24, 4);
    return r;
}

}  // namespace zelvarin::netraw
