#pragma once

// An Ethernet frame carrying an ARP request or reply (RFC 826), built and read byte by byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zelvarin::netraw {

// Ethernet header (14) and the ARP packet for Ethernet and IPv4 (28).
constexpr std::size_t kArpFrameSize = 42;
constexpr std::uint16_t kEtherTypeArp = 0x0806;
// Where the ARP operation lies in the frame (a packet filter looks there).
constexpr std::size_t kArpOperationOffset = 20;
constexpr std::uint16_t kArpOpReply = 2;

using ArpFrame = std::array<std::uint8_t, kArpFrameSize>;

// A broadcast "who has target? tell asker" frame. Addresses in network byte order.
ArpFrame ArpRequestFrame(const std::array<std::uint8_t, 6>& askerMac, std::uint32_t askerIp,
                         std::uint32_t target);

struct ArpReplyFields {
    std::uint32_t senderIp = 0;  // network byte order
    std::array<std::uint8_t, 6> senderMac{};
    std::uint32_t targetIp = 0;  // network byte order
    // The frame's Ethernet source: the sender's MAC again, unless something else answers
    // in its name.
    std::array<std::uint8_t, 6> etherSource{};
};

// nullopt unless the bytes begin with a complete Ethernet/IPv4 ARP reply; padding after the
// 42 bytes is allowed.
std::optional<ArpReplyFields> ParseArpReplyFrame(const std::uint8_t* frame, std::size_t length);

}  // namespace zelvarin::netraw
