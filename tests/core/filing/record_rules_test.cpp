#include "core/filing/record_rules.h"

#include "common/qt_gtest.h"

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

struct RuleCase {
    const char* what;
    const char* text;
    bool valid;
};

TEST(RecordRules, IpTextRule) {
    const RuleCase cases[] = {
        {"plain address", "192.168.0.12", true},
        {"no lower bound", "192.168.-1.5", true},
        {"explicit plus sign", "+1.2.3.4", true},
        {"blanks around a part", "1. 2 .3 .4", true},
        {"zero everywhere", "0.0.0.0", true},
        {"255 is the largest", "255.255.255.255", true},
        {"256 too large", "192.168.1.256", false},
        {"three parts", "192.168.1", false},
        {"five parts", "192.168.1.1.1", false},
        {"empty part", "192.168..1", false},
        {"part of four characters", "192.168.1.1000", false},
        {"comma instead of dot", "192,168.1.1", false},
        {"comma inside a part", "1,2.1.1.1", false},
        {"no dot at all", "19216811", false},
        {"empty text", "", false},
        {"letters", "a.b.c.d", false},
        {"sign alone", "-.1.1.1", false},
        {"hex is not decimal", "0x1.1.1.1", false},
        {"blank inside digits", "1 1.1.1.1", false},
        {"full-width digit", "１.1.1.1", false},
        {"leading blank makes a four-character part", " 192.1.1.1", false},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(IsValidIpText(QString::fromUtf8(c.text)), c.valid) << c.what << ": " << c.text;
}

TEST(RecordRules, MacTextRule) {
    const RuleCase cases[] = {
        {"upper case", "00-0A-E4-20-53-57", true},
        {"lower case passes", "00-0a-e4-20-53-57", true},
        {"group of four", "000A-E4-20-53-57", false},
        {"not hex", "00-0A-E4-20-53-5G", false},
        {"colons", "00:0A:E4:20:53:57", false},
        {"five groups", "00-0A-E4-20-53", false},
        {"seven groups", "00-0A-E4-20-53-57-11", false},
        {"single digit group", "0-0A-E4-20-53-57", false},
        {"blank in a group", "00-0A-E4-20-53- 7", false},
        {"trailing blank", "00-0A-E4-20-53-57 ", false},
        {"twelve digits", "000AE4205357", false},
        {"empty", "", false},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(IsValidMacText(QString::fromUtf8(c.text)), c.valid) << c.what << ": " << c.text;
    EXPECT_EQ(NormalizedMacText(QStringLiteral("00-0a-e4-20-53-57")),
              QStringLiteral("00-0A-E4-20-53-57"));
}

}  // namespace
}  // namespace zelvarin
