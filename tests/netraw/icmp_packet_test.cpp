/*
 * Tests the ICMP code: the Internet checksum, building an echo request, and deciding whether a
 * received packet answers one probe. Icmp and WithIp build messages as a datagram socket (ICMP
 * alone) or a raw socket (IPv4 header first) would hand them over, and Changed alters single
 * bytes. A table of cases expects IsOurEchoReply to accept a checksum-correct echo reply with code
 * 0, our identifier and sequence, from the target, and to reject other messages, other senders and
 * truncated or malformed IPv4 headers. ParseIcmp is checked to report errors and requests with
 * their type, code, identifiers and IP source.
 */
#include "netraw/icmp_packet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace zelvarin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// inet_addr yields network byte order, so these compare directly with the source field WithIp
// copies in.
const std::uint32_t kTarget = inet_addr("10.77.0.30");
const std::uint32_t kOther = inet_addr("10.77.0.31");
constexpr std::uint16_t kId = 0x1234;
constexpr std::uint16_t kSeq = 7;

// An ICMP message with its checksum filled in.
Bytes Icmp(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq,
           const Bytes& data = {}) {
    // Bytes 2 and 3, the checksum, start at zero so the sum below covers the message as if its
    // checksum field were empty.
    Bytes m{type,
            code,
            0,
            0,
            std::uint8_t(id >> 8),
            std::uint8_t(id),
            std::uint8_t(seq >> 8),
            std::uint8_t(seq)};
    // resize and copy: GCC 12 at -O3 warns (-Warray-bounds) about a range insert here.
    m.resize(8 + data.size());
    std::copy(data.begin(), data.end(), m.begin() + 8);
    const std::uint16_t sum = InternetChecksum(m.data(), m.size());
    // Stored high byte first, the same order the sum was taken in.
    m[2] = std::uint8_t(sum >> 8);
    m[3] = std::uint8_t(sum);
    return m;
}

// An IPv4 header (RFC 791) of `headerWords` 32-bit words in front of a payload, as a raw
// socket receives it. The header checksum is left 0: the kernel has checked it already.
Bytes WithIp(const Bytes& payload, std::uint32_t source, std::uint8_t protocol = 1,
             int headerWords = 5) {
    // Example: 5 words and an 8-byte reply give total 28 and first byte 0x45; 6 words give 0x46
    // with 4 zero option bytes.
    const std::size_t total = std::size_t(headerWords) * 4 + payload.size();
    Bytes p(std::size_t(headerWords) * 4, 0);
    p[0] = std::uint8_t(0x40 | headerWords);
    p[2] = std::uint8_t(total >> 8);
    p[3] = std::uint8_t(total);
    // TTL 64 at byte 8, protocol at byte 9 (1 is ICMP, 17 UDP), source address at bytes 12 to 15.
    p[8] = 64;
    p[9] = protocol;
    std::memcpy(p.data() + 12, &source, 4);
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// Takes the packet by value so each case alters its own copy; at() throws on an index past the
// end.
Bytes Changed(Bytes packet, std::size_t at, std::uint8_t value) {
    packet.at(at) = value;
    return packet;
}

Bytes Reply() {
    return Icmp(kIcmpTypeEchoReply, 0, kId, kSeq);
}

}  // namespace

TEST(IcmpPacket, ChecksumAndEchoRequest) {
    // RFC 1071's example words 0001 f203 f4f5 f6f7 sum to ddf2.
    const Bytes rfc{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    // The sum ddf2 is complemented into the stored checksum, 220d.
    EXPECT_EQ(InternetChecksum(rfc.data(), rfc.size()), 0x220d);
    const Bytes odd{0x01};
    // The lone byte 01 counts as the word 0100, whose complement is feff.
    EXPECT_EQ(InternetChecksum(odd.data(), odd.size()), 0xfeff) << "odd byte padded on the right";

    const auto request = IcmpEchoRequest(0x1234, 0x0001);
    // ~(0800 + 1234 + 0001) = e5ca.
    EXPECT_EQ(Bytes(request.begin(), request.end()),
              (Bytes{0x08, 0x00, 0xe5, 0xca, 0x12, 0x34, 0x00, 0x01}));
    // Summing a message together with its correct checksum gives zero, the receiver's check.
    EXPECT_EQ(InternetChecksum(request.data(), request.size()), 0);
}

TEST(IcmpPacket, OnlyOurEchoReplyFromTheTargetIsTheAnswer) {
    struct Case {
        const char* what;
        Bytes packet;
        bool withIpHeader;
        std::uint32_t from;
        bool answer;
    };
    const auto request = IcmpEchoRequest(kId, kSeq);
    const Bytes quoted = WithIp(Bytes(request.begin(), request.end()), kTarget);
    const Bytes reply = Reply();
    const Bytes ipReply = WithIp(reply, kTarget);
    // For the header-length cases, 0x4F claims 60 header bytes in a 28-byte packet and 0x44 claims
    // 16; a total length of 16 ends inside the 20-byte header.
    const Case cases[] = {
        {"datagram socket: ICMP alone", Reply(), false, kTarget, true},
        {"raw socket: IPv4 header first", WithIp(Reply(), kTarget), true, kTarget, true},
        {"IPv4 header with options", WithIp(Reply(), kTarget, 1, 6), true, kTarget, true},
        {"another identifier", Icmp(kIcmpTypeEchoReply, 0, kId + 1, kSeq), false, kTarget, false},
        {"another sequence number", Icmp(kIcmpTypeEchoReply, 0, kId, kSeq + 1), false, kTarget,
         false},
        {"from another address", Reply(), false, kOther, false},
        {"IP source not the target", WithIp(Reply(), kOther), true, kTarget, false},
        {"our own request, looped back", Icmp(kIcmpTypeEchoRequest, 0, kId, kSeq), false, kTarget,
         false},
        {"host unreachable quoting our request", Icmp(3, 1, 0, 0, quoted), false, kTarget, false},
        {"reply with a nonzero code", Icmp(kIcmpTypeEchoReply, 1, kId, kSeq), false, kTarget,
         false},
        {"wrong checksum", Changed(reply, 2, std::uint8_t(reply[2] ^ 0x01)), false, kTarget, false},
        {"not ICMP", WithIp(Reply(), kTarget, 17), true, kTarget, false},
        {"truncated: 7 bytes of ICMP", Bytes(reply.begin(), reply.end() - 1), false, kTarget,
         false},
        {"truncated: IPv4 header only", WithIp({}, kTarget), true, kTarget, false},
        {"truncated: 19 bytes of IPv4 header", Bytes(ipReply.begin(), ipReply.begin() + 19), true,
         kTarget, false},
        {"header length past the packet", Changed(ipReply, 0, 0x4F), true, kTarget, false},
        {"header length below 20", Changed(ipReply, 0, 0x44), true, kTarget, false},
        {"total length past the end", Bytes(ipReply.begin(), ipReply.end() - 2), true, kTarget,
         false},
        {"total length inside the header", Changed(ipReply, 3, 16), true, kTarget, false},
        {"IPv6 version nibble", Changed(ipReply, 0, 0x65), true, kTarget, false},
        {"empty", {}, false, kTarget, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOurEchoReply(c.packet.data(), c.packet.size(), c.withIpHeader, c.from, kTarget,
                                 kId, kSeq),
                  c.answer)
            << c.what;
    }
}

TEST(IcmpPacket, ParsesErrorsAndRequestsForWhatTheyAre) {
    // A host-unreachable error sent by kOther that quotes a reply from kTarget; ParseIcmp gives
    // the outer header's source.
    const Bytes error = WithIp(Icmp(3, 1, 0, 0, WithIp(Reply(), kTarget)), kOther);
    const auto m = ParseIcmp(error.data(), error.size(), true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, 3);
    EXPECT_EQ(m->code, 1);
    EXPECT_EQ(m->ipSource, kOther);
    const Bytes request = Icmp(kIcmpTypeEchoRequest, 0, 0xBEEF, 0x0102);
    const auto r = ParseIcmp(request.data(), request.size(), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, 0xBEEF);
    EXPECT_EQ(r->seq, 0x0102);
    // With no IPv4 header there is no source to report.
    EXPECT_FALSE(r->ipSource);
}
