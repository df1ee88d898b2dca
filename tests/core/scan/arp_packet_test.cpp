#include "core/scan/arp_packet.h"
#include "core/scan/udp137_probe.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <cstring>
#include <random>

using namespace zelvarin;

namespace {

quint32 Ip(const char* text) {
    quint32 ip = 0;
    ToIpv4(QString::fromLatin1(text), ip);
    return ip;
}

// A reply from 10.77.0.5 (02:77:00:00:00:05) to 10.77.0.1 (02:00:00:00:00:01).
QByteArray Reply() {
    return QByteArray::fromHex(
        "020000000001"
        "027700000005"
        "0806"  // Ethernet: to, from, ARP
        "0001"
        "0800"
        "06"
        "04"
        "0002"  // Ethernet/IPv4, reply
        "027700000005"
        "0a4d0005"
        "020000000001"
        "0a4d0001"  // sha spa tha tpa
    );
}

}  // namespace

TEST(ArpPacket, RequestFrameBytes) {
    const ArpAsker asker{{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, Ip("10.77.0.1")};
    const QByteArray f = ArpRequestFrame(asker, Ip("10.77.0.200"));
    EXPECT_EQ(f.toHex(), QByteArray("ffffffffffff"
                                    "020000000001"
                                    "0806"
                                    "0001"
                                    "0800"
                                    "06"
                                    "04"
                                    "0001"
                                    "020000000001"
                                    "0a4d0001"
                                    "000000000000"
                                    "0a4d00c8"));
}

TEST(ArpPacket, ParsesOnlyCompleteEthernetIpv4Replies) {
    const auto good = ParseArpReply(Reply().constData(), Reply().size());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->senderIp, Ip("10.77.0.5"));
    EXPECT_EQ(good->targetIp, Ip("10.77.0.1"));
    EXPECT_EQ(MacDigits(good->senderMac), "027700000005");

    struct Case {
        const char* what;
        int at;  // byte to change, or -1 to cut the frame to `value` bytes
        int value;
    };
    const Case bad[] = {
        {"cut inside the target address", -1, 41},
        {"nothing", -1, 0},
        {"not ARP (IPv4 EtherType)", 13, 0x00},
        {"a request, not a reply", 21, 0x01},
        {"hardware type not Ethernet", 15, 0x06},
        {"protocol not IPv4", 16, 0x86},
        {"hardware length 8", 18, 8},
        {"protocol length 16", 19, 16},
    };
    for (const Case& c : bad) {
        QByteArray f = Reply();
        if (c.at < 0)
            f.truncate(c.value);
        else
            f[c.at] = char(c.value);
        // An exactly sized copy, so sanitizer builds catch a read past the end.
        const std::vector<char> bytes(f.begin(), f.end());
        EXPECT_FALSE(ParseArpReply(bytes.data(), qsizetype(bytes.size()))) << c.what;
    }
    // Ethernet padding after the 42 bytes is fine.
    const QByteArray padded = Reply() + QByteArray(18, '\0');
    EXPECT_TRUE(ParseArpReply(padded.constData(), padded.size()));
}

TEST(ArpPacket, MacDigits) {
    EXPECT_EQ(MacDigits({0x00, 0x0A, 0xE4, 0x20, 0x53, 0x57}), "000AE4205357");
    EXPECT_EQ(MacDigits({0x05, 0xAB, 0xff, 0x10, 0x0F, 0x00}), "05ABFF100F00");
}

// Random frames: the parser takes exactly the complete Ethernet/IPv4 ARP replies (RFC 826
// header checked byte by byte here, independently of the parser) and reads the addresses at
// their offsets; an exactly sized buffer lets sanitizer builds catch a read past the end.
TEST(ArpPacket, RandomFramesAreJudgedByTheirHeaderAlone) {
    static const unsigned char kReplyHeader[] = {0x08, 0x06, 0x00, 0x01, 0x08,
                                                 0x00, 0x06, 0x04, 0x00, 0x02};
    std::mt19937 rng(77);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<char> bytes(rng() % 80);
        for (char& b : bytes) b = char(rng());
        // Often a plausible header, so the deeper checks are reached too.
        if (bytes.size() >= 22 && round % 2) {
            std::memcpy(bytes.data() + 12, kReplyHeader, sizeof kReplyHeader);
            // Now and then one header byte wrong.
            if (round % 6 == 1) bytes[12 + rng() % sizeof kReplyHeader] ^= char(1 + rng() % 255);
        }
        const bool isReply = bytes.size() >= std::size_t(kArpFrameSize) &&
                             std::memcmp(bytes.data() + 12, kReplyHeader, sizeof kReplyHeader) == 0;
        const auto got = ParseArpReply(bytes.data(), qsizetype(bytes.size()));
        ASSERT_EQ(got.has_value(), isReply) << "round " << round << " size " << bytes.size();
        if (!got) {
            ++refused;
            continue;
        }
        ++accepted;
        MacBytes mac{};
        quint32 sender = 0;
        quint32 target = 0;
        std::memcpy(mac.data(), bytes.data() + 22, 6);
        std::memcpy(&sender, bytes.data() + 28, 4);
        std::memcpy(&target, bytes.data() + 38, 4);
        EXPECT_EQ(got->senderMac, mac) << "round " << round;
        EXPECT_EQ(got->senderIp, sender) << "round " << round;
        EXPECT_EQ(got->targetIp, target) << "round " << round;
    }
    // Both ways were taken often enough to mean something.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}
