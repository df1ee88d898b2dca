#pragma once

// ICMP echo request and reply (RFC 792), built and read byte by byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zelvarin {

// Type, code, checksum, identifier, sequence number; our requests carry no data.
constexpr std::size_t kIcmpEchoSize = 8;
constexpr std::uint8_t kIcmpTypeEchoReply = 0;
constexpr std::uint8_t kIcmpTypeEchoRequest = 8;

// The Internet checksum (RFC 1071): the one's complement of the one's complement sum of
// the 16-bit words, an odd last byte padded with zero. Over a message that carries its
// checksum, the result is 0.
std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t length);

// An echo request without data, identifier and sequence number in host order.
std::array<std::uint8_t, kIcmpEchoSize> IcmpEchoRequest(std::uint16_t id, std::uint16_t seq);

// What a received ICMP message says.
struct IcmpMessage {
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint16_t id = 0;                   // echo messages only, host order
    std::uint16_t seq = 0;                  // echo messages only, host order
    std::optional<std::uint32_t> ipSource;  // from the IPv4 header when there is one
};

// Reads a received packet: an IPv4 header and ICMP (what a raw socket gets) when
// `withIpHeader`, ICMP alone (what an ICMP datagram socket gets) otherwise. nullopt unless
// every length checks out, the IPv4 header carries ICMP, and the ICMP checksum is right.
std::optional<IcmpMessage> ParseIcmp(const std::uint8_t* data, std::size_t length,
                                     bool withIpHeader);

// Whether a packet that came from `from` is the answer to our echo request to `target`
// (both network byte order): an echo reply with our identifier and sequence number, from
// that address. ICMP errors, requests and other echoes are not.
bool IsOurEchoReply(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                    std::uint32_t from, std::uint32_t target, std::uint16_t id, std::uint16_t seq);

}  // namespace zelvarin
