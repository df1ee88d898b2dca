/*
 * Tests CheckRange on the five address fields: the first three form the prefix, the fourth is the
 * first host number and the fifth is the last. Also tests the text helpers for progress, the
 * end-of-scan summary and MAC formatting. When fields are rejected, one message is chosen by a
 * fixed order of checks, and the cases pin that order down.
 */
#include "core/scan/range_check.h"
#include "core/scan/scan_text.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

TEST(RangeCheck, MessagesInTheirOrder) {
    struct Case {
        const char* what;
        RangeFields fields;
        QString message;  // empty: accepted
    };
    // Each message must match exactly, because the test compares whole strings and an empty
    // expected message means the fields are accepted.
    const QString tooLong = "无效的IP地址,IP位大于3.";
    const QString nonDigit = "无效的IP地址,含非数字字符.";
    const QString comma = "无效的IP地址,含非数字“,”字符.";
    const QString plus = "无效的IP地址,含非数字“+”字符.";
    const QString minus = "无效的IP地址,含非数字“-”字符.";
    const QString big = "无效的IP地址,含>255数字.";
    // The order shown by these cases is: more than three characters in any field, then an empty
    // field or a character other than a digit, comma or sign, then comma, then plus, then minus,
    // and only then the >255 value. So {"300",…,"-1"} reports minus rather than >255.
    const Case cases[] = {
        {"defaults", {"192", "168", "0", "1", "255"}, ""},
        {"leading zeros", {"192", "168", "000", "007", "255"}, ""},
        {"256", {"192", "168", "0", "1", "256"}, big},
        {"empty field", {"192", "168", "0", "", "255"}, nonDigit},
        {"decimal point", {"192", "168", "0", "1.5", "255"}, nonDigit},
        {"letter", {"192", "168", "0", "a", "255"}, nonDigit},
        {"blank", {"192", "168", " 0", "1", "255"}, nonDigit},
        {"comma", {"1,2", "168", "0", "1", "255"}, comma},
        {"plus", {"192", "168", "+1", "1", "255"}, plus},
        {"minus", {"192", "168", "0", "-1", "255"}, minus},
        {"four characters, before any other check", {"192", "168", "0", "1", "0256"}, tooLong},
        {"four characters wins over a letter in an earlier field",
         {"x", "168", "0", "1", "1000"},
         tooLong},
        {"non-digit is checked over all fields before the comma check",
         {"1,2", "168", "0", "a", "255"},
         nonDigit},
        {"comma is checked over all fields before plus", {"+1", "1,2", "0", "1", "255"}, comma},
        {"a sign alone has no digit", {"192", "168", "0", "-", "255"}, nonDigit},
        {"value check comes last", {"300", "168", "0", "-1", "255"}, minus},
    };
    for (const Case& c : cases) {
        const RangeCheck r = CheckRange(c.fields);
        EXPECT_EQ(r.ok, c.message.isEmpty()) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
}

// The prefix keeps the first three fields as typed, leading zeros included, each followed by a
// dot; the fourth and fifth are parsed as numbers, so "007" becomes 7.
TEST(RangeCheck, PrefixAsTypedAndValues) {
    const RangeCheck r = CheckRange({"010", "1", "02", "007", "10"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.prefix, "010.1.02.");
    EXPECT_EQ(r.first, 7);
    EXPECT_EQ(r.last, 10);
}

// ProgressPercent works in either direction and truncates. For 10 down to 5 there are six
// addresses; at 10, five remain, and (1 − 5/6) × 100 = 16.67 gives 16. A start equal to the end
// gives 100.
TEST(ScanText, ProgressFigures) {
    struct Case {
        int a, first, last, percent;
    };
    const Case
        cases[] =
            {
                {1, 1, 255, 0},  {255, 1, 255, 100}, {128, 1, 255, 50}, {10, 10, 5, 16},
                {5, 10, 5, 100}, {7, 7, 7, 100},     {2, 1, 3, 66},     {0, 0, 255, 0},
                {1, 1, 5, 19},  // (1 - 4/5) * 100 is 19.999… in floating point
            };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.a, c.first, c.last), c.percent)
            << c.a << " of " << c.first << ".." << c.last;
    EXPECT_EQ(ProgressText(37), "37%");
}

TEST(ScanText, SummaryAndMac) {
    EXPECT_EQ(ScanSummary(255, 3), QStringLiteral("扫描结束！\r\n共扫描255个IP，有响应IP数3个"));
    // Twelve digits become six dash-separated pairs, in order.
    EXPECT_EQ(MacFromDigits("000AE4205357"), "00-0A-E4-20-53-57");
}
