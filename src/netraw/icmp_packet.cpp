/*
 * Builds ICMP echo requests and reads received ICMP packets byte by byte, so the results do not
 * depend on host byte order. IcmpEchoRequest and ParseIcmp both rely on InternetChecksum: the
 * builder fills the checksum field with it, and the parser accepts a message only when the
 * checksum over the whole message comes out 0. IsOurEchoReply puts ParseIcmp together with the
 * address, identifier and sequence checks that tell our reply apart.
 */
#include "netraw/icmp_packet.h"

#include <cstring>

namespace zelvarin {

namespace {

constexpr std::uint8_t kIpProtocolIcmp = 1;
constexpr std::size_t kIpv4MinHeader = 20;

std::uint16_t Read16(const std::uint8_t* p) {
    // Reads a big-endian 16-bit field whatever the host order: bytes 0x12, 0x34 give 0x1234.
    return std::uint16_t(p[0] << 8 | p[1]);
}

}  // namespace

std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += Read16(data + i);
    // An odd last byte counts as the high byte of a word padded with zero: for bytes 0x01 0x02
    // 0x03 the sum is 0x0102 + 0x0300.
    if (length % 2) sum += std::uint32_t(data[length - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // Folding carries back in keeps the one's complement sum: 0x1FFFE folds to 0xFFFF, whose
    // complement is 0.
    return std::uint16_t(~sum);
}

std::array<std::uint8_t, kIcmpEchoSize> IcmpEchoRequest(std::uint16_t id, std::uint16_t seq) {
    std::array<std::uint8_t, kIcmpEchoSize> m{kIcmpTypeEchoRequest,
                                              0,
                                              0,  // checksum, below
                                              0,
                                              std::uint8_t(id >> 8),
                                              std::uint8_t(id),
                                              std::uint8_t(seq >> 8),
                                              std::uint8_t(seq)};
    // Computed while the checksum bytes are still 0. For id 1 and seq 1 the words are 0x0800, 0, 1
    // and 1, which sum to 0x0802, so the checksum is 0xF7FD.
    const std::uint16_t sum = InternetChecksum(m.data(), m.size());
    m[2] = std::uint8_t(sum >> 8);
    m[3] = std::uint8_t(sum);
    return m;
}

std::optional<IcmpMessage> ParseIcmp(const std::uint8_t* data, std::size_t length,
                                     bool withIpHeader) {
    IcmpMessage m;
    if (withIpHeader) {
        // RFC 791: version and header length in 32-bit words, total length at 2, protocol
        // at 9, source address at 12.
        if (length < kIpv4MinHeader || data[0] >> 4 != 4) return std::nullopt;
        // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
        const std::size_t headerLength = std::size_t(data[0] & 0x0F) * 4;
        const std::size_t totalLength = Read16(data + 2);
        // Bytes received past the total length are ignored, so trailing padding does not break the
        // checksum.
        if (headerLength < kIpv4MinHeader || totalLength < headerLength || totalLength > length)
            return std::nullopt;
        if (data[9] != kIpProtocolIcmp) return std::nullopt;
        std::uint32_t source = 0;  // kept in network byte order, as in sockaddr_in
        std::memcpy(&source, data + 12, sizeof source);
        m.ipSource = source;
        data += headerLength;
        // The ICMP length comes from the IPv4 total length, not from the number of bytes received.
        length = totalLength - headerLength;
    }
    // Every ICMP message has at least type, code, checksum and four more bytes.
    if (length < kIcmpEchoSize || InternetChecksum(data, length) != 0) return std::nullopt;
    m.type = data[0];
    m.code = data[1];
    // Other types keep id and seq at 0.
    if (m.type == kIcmpTypeEchoReply || m.type == kIcmpTypeEchoRequest) {
        m.id = Read16(data + 4);
        m.seq = Read16(data + 6);
    }
    return m;
}

bool IsOurEchoReply(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                    std::uint32_t from, std::uint32_t target, std::uint16_t id, std::uint16_t seq) {
    if (from != target) return false;
    const std::optional<IcmpMessage> m = ParseIcmp(data, length, withIpHeader);
    // Only raw sockets yield ipSource. On a datagram socket it is nullopt and the check passes on
    // `from` alone.
    return m && m->type == kIcmpTypeEchoReply && m->code == 0 && m->id == id && m->seq == seq &&
           (!m->ipSource || *m->ipSource == target);
}

}  // namespace zelvarin
