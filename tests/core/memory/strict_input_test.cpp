/*
 * Tests the strict readers of typed text. DottedDecimalFault gives the reason a dotted-decimal
 * string with a given number of fields is refused, IsCanonicalIpv4 turns that reason into a full
 * refusal message, and StrictDate reads a year-month-day. Accepted text must already be in its
 * single written form. Anything else, from a leading zero to a trailing line break, is refused
 * with an exact message.
 */
#include "core/memory/strict_input.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

namespace zelvarin {
namespace {

// Each case: what was typed, and the reason it is refused (empty: taken).
TEST(StrictInput, AddressesAreTakenInTheirOneWrittenFormOnly) {
    const struct {
        const char* covers;
        QString text;
        // Empty means accepted; otherwise the exact reason, naming the field where there is one.
        QString fault;
    } cases[] = {
        {"plain", "10.98.0.3", ""},
        {"the lowest and highest", "0.0.0.0", ""},
        {"the highest", "255.255.255.255", ""},
        {"a leading zero, which would never match the scan's address", "10.98.0.03",
         "第4段“03”有前导零"},
        {"leading zeros in the first field", "010.1.1.1", "第1段“010”有前导零"},
        {"over 255", "10.98.0.256", "第4段“256”大于255"},
        {"four digits", "10.98.0.1000", "第4段“1000”大于255"},
        {"three fields", "10.98.0", "应为4段用“.”分隔的十进制数"},
        {"five fields", "10.98.0.3.4", "应为4段用“.”分隔的十进制数"},
        {"an empty field", "10.98..3", "第3段为空"},
        {"a trailing dot", "10.98.0.", "第4段为空"},
        {"a blank before", " 10.98.0.3", "含空白字符"},
        {"a line break after", "10.98.0.3\n", "含空白字符"},
        {"text after", "10.98.0.3x", "第4段“3x”含非数字字符"},
        {"a sign", "10.98.0.+3", "第4段“+3”含非数字字符"},
        {"hexadecimal", "0x0a.0.0.1", "第1段“0x0a”含非数字字符"},
        {"full-width digits", "１0.98.0.3", "第1段“１0”含非数字字符"},
        {"nothing", "", "为空"},
    };
    // Each address is checked twice: once for the bare fault with four fields, and once through
    // IsCanonicalIpv4. That call must accept exactly when the fault is empty, and otherwise put
    // the text and the fault into its fixed message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.covers);
        EXPECT_EQ(DottedDecimalFault(c.text, 4), c.fault);
        QString refusal;
        EXPECT_EQ(IsCanonicalIpv4(c.text, &refusal), c.fault.isEmpty());
        if (!c.fault.isEmpty()) {
            EXPECT_EQ(refusal, QStringLiteral("IP地址格式不对：%1（%2）").arg(c.text, c.fault));
        }
    }
    // A range's prefix and a single octet follow the same rules, without field numbers alone.
    EXPECT_EQ(DottedDecimalFault(QStringLiteral("10.0.1"), 3), "");
    EXPECT_EQ(DottedDecimalFault(QStringLiteral("10.0.1.2"), 3), "应为3段用“.”分隔的十进制数");
    EXPECT_EQ(DottedDecimalFault(QStringLiteral("07"), 1), "有前导零");
    EXPECT_EQ(DottedDecimalFault(QStringLiteral("0"), 1), "");
    // Two fields where one is asked for is a count fault, not a non-digit dot.
    EXPECT_EQ(DottedDecimalFault(QStringLiteral("1.2"), 1), "应为1段用“.”分隔的十进制数");
}

TEST(StrictInput, DaysAreYearMonthDayThatTheCalendarHas) {
    const struct {
        const char* covers;
        QString text;
        QString refusal;
    } cases[] = {
        {"plain", "2026-12-31", ""},
        {"a leap day", "2024-02-29", ""},
        {"text after, which a lenient reader drops", "2026-12-31junk",
         "日期格式不对（应为YYYY-MM-DD）：2026-12-31junk"},
        {"a line break after", "2026-12-31\n", "日期格式不对（应为YYYY-MM-DD）：2026-12-31\n"},
        {"other separators", "2026/12/31", "日期格式不对（应为YYYY-MM-DD）：2026/12/31"},
        {"no leading zeros", "2026-1-5", "日期格式不对（应为YYYY-MM-DD）：2026-1-5"},
        {"a blank before", " 2026-12-31", "日期格式不对（应为YYYY-MM-DD）： 2026-12-31"},
        {"full-width digits", "２０２６-12-31", "日期格式不对（应为YYYY-MM-DD）：２０２６-12-31"},
        {"a day the month lacks", "2026-02-30", "日期不存在：2026-02-30"},
        {"no leap year", "2026-02-29", "日期不存在：2026-02-29"},
        {"month 13", "2026-13-01", "日期不存在：2026-13-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.covers);
        QString refusal;
        // Format faults and days the calendar lacks get different messages; the refusal is read
        // only when no day comes back.
        const std::optional<QDate> day = StrictDate(c.text, &refusal);
        EXPECT_EQ(day.has_value(), c.refusal.isEmpty());
        if (day) {
            // An accepted day must print back as the very text typed, so lenient forms such as a
            // missing leading zero cannot pass.
            EXPECT_EQ(day->toString(Qt::ISODate), c.text);
        } else {
            EXPECT_EQ(refusal, c.refusal);
        }
    }
}

}  // namespace
}  // namespace zelvarin
