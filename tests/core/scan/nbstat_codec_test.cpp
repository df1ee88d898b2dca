/*
 * Tests the node-status codec: the fixed query from NbstatRequest, DecodeNodeStatus on replies
 * built byte by byte, and the two name rules applied to its result. Udp137Names serves the UDP 137
 * method, and AdapterStatusNames runs after ToAdapterStatus. Reply assembles every datagram, so
 * each size and offset in the tests follows its layout. The decoder must reject a reply whose
 * declared count or unit id runs past the received bytes, and a random-input loop checks this. The
 * case tables show the same reply giving different names under the two rules.
 */
#include "core/scan/nbstat_codec.h"
#include "core/scan/udp137_probe.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <random>

using namespace zelvarin;

namespace {

// One entry of a built reply. Reply cuts or pads text to 15 bytes, and group picks the flag byte
// written after the suffix.
struct Name {
    const char* text;
    std::uint8_t suffix;
    bool group;
};

// A node-status reply: 56 header bytes (not read), N, the names, then the unit id.
QByteArray Reply(std::initializer_list<Name> names, MacBytes mac, int n = -1) {
    // The header gets a filler value that the decoder is not expected to read, so the count byte
    // lands at offset 56.
    QByteArray r(56, '\x11');
    // n overrides the real count, so a test can declare more names than it supplies, as the N =
    // 255 case does.
    r.append(char(n < 0 ? int(names.size()) : n));
    for (const Name& nm : names) {
        QByteArray name(nm.text);
        // Padding with spaces and cutting at 15 makes every entry exactly 18 bytes: 15 for the
        // name, then suffix, flags and a zero byte.
        name = name.leftJustified(15, ' ', true);
        r.append(name);
        r.append(char(nm.suffix));
        // Group names get 0x84 in the flags byte and unique names get 0x04.
        r.append(char(nm.group ? 0x84 : 0x04));
        r.append('\0');
    }
    // The six unit-id bytes follow the last entry. With three names they start at 57 + 54 = 111.
    for (auto b : mac) r.append(char(b));
    return r;
}

const MacBytes kMac{0x00, 0x0A, 0xE4, 0x20, 0x53, 0x57};

}  // namespace

TEST(NbstatRequest, IsTheFiftyBytesOfAWildcardNodeStatusQuery) {
    const QByteArray r = NbstatRequest();
    ASSERT_EQ(r.size(), 50);
    // The expected parts come to 12 + 3 + 30 + 5 = 50 bytes, which matches the size asserted
    // above. They are compared as hex so that a mismatch prints readably.
    QByteArray expected = QByteArray::fromHex(
        "000000000001000000000000"
        "20434b");
    expected += QByteArray(30, 'A');
    expected += QByteArray::fromHex("0000210001");
    EXPECT_EQ(r.toHex(), expected.toHex());
}

TEST(NodeStatusDecode, ReadsNamesAndUnitId) {
    const QByteArray r =
        Reply({{"WS01", 0x00, false}, {"WORKGROUP", 0x00, true}, {"WS01", 0x20, false}}, kMac);
    // 57 + 3 * 18 + 6 = 117, so nothing trails the unit id.
    ASSERT_EQ(r.size(), 57 + 3 * 18 + 6);
    const auto s = DecodeNodeStatus(r.constData(), r.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(MacText(s->unitId), "00-0A-E4-20-53-57");
    const auto names = Udp137Names(s->names);
    EXPECT_EQ(names.computerName, "WS01");
    EXPECT_EQ(names.workgroup, "WORKGROUP");
}

TEST(NodeStatusDecode, NameRulesOfTheUdpMethod) {
    struct Case {
        const char* what;
        QByteArray reply;
        QString computer;
        QString workgroup;
    };
    // With one name the unit id starts at 57 + 18 = 75. Every case carries kMac, so a unit id read
    // from the wrong place fails the last check.
    const Case cases[] = {
        {"one name: only it is read, unit id at 75", Reply({{"WS01", 0x00, false}}, kMac), "WS01",
         ""},
        {"two unique names: the second wins, no workgroup",
         Reply({{"WS01", 0x00, false}, {"WS02", 0x20, false}}, kMac), "WS02", ""},
        {"group 0x1E then group 0x00: the second is the workgroup",
         Reply({{"MSBROWSE", 0x1E, true}, {"WG", 0x00, true}}, kMac), "", "WG"},
        {"group 0x00 then group 0x1E: remembered workgroup stays",
         Reply({{"WG", 0x00, true}, {"WG", 0x1E, true}}, kMac), "", "WG"},
        {"a workgroup after the second name never counts",
         Reply({{"WS01", 0x00, false}, {"WS01", 0x20, false}, {"WG", 0x00, true}}, kMac), "WS01",
         ""},
        {"workgroup listed before the computer name",
         Reply({{"WG", 0x00, true}, {"WS01", 0x00, false}}, kMac), "WS01", "WG"},
    };
    for (const Case& c : cases) {
        const auto s = DecodeNodeStatus(c.reply.constData(), c.reply.size());
        ASSERT_TRUE(s) << c.what;
        const auto names = Udp137Names(s->names);
        EXPECT_EQ(names.computerName, c.computer) << c.what;
        EXPECT_EQ(names.workgroup, c.workgroup) << c.what;
        EXPECT_EQ(MacText(s->unitId), "00-0A-E4-20-53-57") << c.what;
    }
}

TEST(NodeStatusDecode, WorkgroupIsNotCarriedOverBetweenReplies) {
    const QByteArray first = Reply({{"WS01", 0x00, false}, {"WG", 0x00, true}}, kMac);
    const QByteArray second = Reply({{"WS02", 0x00, false}, {"WS02", 0x20, false}}, kMac);
    // The first reply is decoded before the second. If a workgroup were kept between calls, WG
    // would leak into the second answer.
    EXPECT_EQ(Udp137Answer(first.constData(), first.size(), "10.0.0.1").workgroup, "WG");
    const ProbeAnswer a = Udp137Answer(second.constData(), second.size(), "10.0.0.2");
    EXPECT_TRUE(a.answered);
    EXPECT_EQ(a.computerName, "WS02");
    EXPECT_EQ(a.workgroup, "");
}

TEST(NodeStatusDecode, MacBytesAreTwoUpperCaseDigits) {
    EXPECT_EQ(MacText({0x05, 0xAB, 0x00, 0xFF, 0x10, 0x0F}), "05-AB-00-FF-10-0F");
}

TEST(NodeStatusDecode, CodePage936Name) {
    // "张三" in GBK, padded with spaces.
    const QByteArray gbk = QByteArray::fromHex("d5c5c8fd");
    QByteArray r = Reply({{"X", 0x00, false}}, kMac);
    // The four bytes replace the first four bytes of the padded X entry. The length stays 57 + 18
    // + 6 and the name field still ends in 11 spaces.
    r.replace(57, 4, gbk);
    const auto s = DecodeNodeStatus(r.constData(), r.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(Udp137Names(s->names).computerName, QStringLiteral("张三"));
}

TEST(NodeStatusDecode, ShortOrEmptyRepliesAreNoAnswer) {
    const QByteArray full = Reply({{"WS01", 0x00, false}, {"WG", 0x00, true}}, kMac);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // full is 57 + 2 * 18 + 6 = 99 bytes, so a cut at 80 falls inside the second entry and a cut
    // at 98 falls inside the unit id. N = 0 builds a well-formed 63-byte reply that still counts
    // as no answer. N = 255 would need 57 + 255 * 18 + 6 bytes.
    const Case cases[] = {
        {"nothing received", QByteArray()},
        {"header only", full.left(56)},
        {"N = 0", Reply({}, kMac)},
        {"cut inside the names", full.left(80)},
        {"cut inside the unit id", full.left(full.size() - 1)},
        {"N points past the data", Reply({{"WS01", 0x00, false}}, kMac, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodeNodeStatus(c.bytes.constData(), c.bytes.size())) << c.what;
        EXPECT_FALSE(Udp137Answer(c.bytes.constData(), c.bytes.size(), "10.0.0.1").answered)
            << c.what;
    }
    // The uncut reply does decode, so the failures above come from the cuts and not from Reply.
    EXPECT_TRUE(DecodeNodeStatus(full.constData(), full.size()));
}

TEST(NodeStatusDecode, RandomDatagramsStayInsideTheReceivedBytes) {
    // Each datagram lives in an exactly sized heap block, so AddressSanitizer builds
    // catch any read past the end; plain builds still check for crashes.
    std::mt19937 rng(1234);
    // The fixed seed above makes any failure reproducible. Lengths run from 0 to 500.
    for (int round = 0; round < 20000; ++round) {
        const int len = int(rng() % 501);
        std::vector<char> bytes(len);
        for (char& b : bytes) b = char(rng());
        // Every third round with room for it forces the count byte to 255. This drives the
        // count-past-data path far more often than random bytes would.
        if (len > 56 && round % 3 == 0) bytes[56] = char(255);
        const auto s = DecodeNodeStatus(bytes.data(), len);
        if (s) {
            // A decoded reply must hold all its entries and the unit id within len. The name rules
            // then run on it only to catch crashes.
            ASSERT_LE(57 + 18 * s->names.size() + 6, len);
            Udp137Names(s->names);
            AdapterStatusNames(ToAdapterStatus(*s));
        }
    }
}

TEST(AdapterStatus, NameRules) {
    struct Case {
        const char* what;
        QByteArray reply;
        QString computer;
        QString workgroup;
    };
    // The adapter-status rule takes the second of two group names whatever their suffixes, so this
    // gives MSBROWSE. The UDP rule keeps a remembered suffix-0x00 workgroup when a 0x1E group
    // follows it.
    const Case cases[] = {
        {"computer name then workgroup",
         Reply({{"WS01", 0x00, false}, {"WORKGROUP", 0x00, true}}, kMac), "WS01", "WORKGROUP"},
        {"one unique name", Reply({{"WS01", 0x00, false}}, kMac), "WS01", ""},
        {"two group names: the second, suffix ignored",
         Reply({{"WG", 0x00, true}, {"MSBROWSE", 0x1E, true}}, kMac), "", "MSBROWSE"},
        {"two unique names: the second", Reply({{"A", 0x00, false}, {"B", 0x20, false}}, kMac), "B",
         ""},
    };
    for (const Case& c : cases) {
        const auto s = DecodeNodeStatus(c.reply.constData(), c.reply.size());
        ASSERT_TRUE(s) << c.what;
        const AdapterStatus status = ToAdapterStatus(*s);
        // nameCount equals the decoded entry count here.
        EXPECT_EQ(status.nameCount, s->names.size());
        const auto names = AdapterStatusNames(status);
        EXPECT_EQ(names.computerName, c.computer) << c.what;
        EXPECT_EQ(names.workgroup, c.workgroup) << c.what;
    }
}
