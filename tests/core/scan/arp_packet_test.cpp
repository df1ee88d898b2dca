#include "core/scan/arp_packet.h"
#include "core/scan/udp137_probe.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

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

TEST(ArpPacket, RandomFramesStayInsideTheReceivedBytes) {
    std::mt19937 rng(77);
    for (int round = 0; round < 20000; ++round) {
        std::vector<char> bytes(rng() % 80);
        for (char& b : bytes) b = char(rng());
        // Often a plausible header, so the deeper checks are reached too.
        if (bytes.size() >= 22 && round % 2)
            std::memcpy(bytes.data() + 12, "\x08\x06\x00\x01\x08\x00\x06\x04\x00\x02", 10);
        ParseArpReply(bytes.data(), qsizetype(bytes.size()));
    }
}
