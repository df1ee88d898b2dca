/*
 * Tests the extra monitor ranges kept in settings. ParseMonitorRangeEntry reads one entry of
 * prefix, first, last and method into a MonitorRange or a refusal message, and MonitorRangeEntry
 * writes a range back in that form. CheckMonitorRangeList vets a table of rows. RangesAfterWindow
 * and PlansAfterWindow choose which ranges a timed run scans after the window's own, and
 * ReadExtraRanges and WriteExtraRanges keep the entries under kExtraRangesKey.
 */
#include "core/monitor/monitor_ranges.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QSettings>
#include <QTemporaryDir>

using namespace zelvarin;

namespace {

// The prefix is held with its trailing dot, as the ranges below show, while an entry writes it
// without one.
MonitorRange Range(const QString& prefix, int first, int last, ScanMethod method) {
    return {prefix, first, last, method};
}

}  // namespace

// Each case: one settings entry, and the range it gives or the message that refuses it.
TEST(MonitorRanges, EntriesParseUnderTheWindowsRangeRules) {
    // range matters only when ok is true, and message only when it is false.
    struct Case {
        const char* covers;
        QString entry;
        bool ok;
        MonitorRange range;
        QString message;
    };
    // First above last is kept as written, and method names must be lower case. Leading zeros are
    // refused with a message carrying the strict-input reason even where the numbers are in range.
    const Case cases[] = {
        {"plain", "10.0.1 1 254 udp137", true, Range("10.0.1.", 1, 254, ScanMethod::Udp137), {}},
        {"each method by name",
         "192.168.7 20 30 arp",
         true,
         Range("192.168.7.", 20, 30, ScanMethod::Arp),
         {}},
        {"blanks around and between",
         "  172.16.0\t1   9  netbios ",
         true,
         Range("172.16.0.", 1, 9, ScanMethod::NetBios),
         {}},
        {"first above last walks down, as the window's range does",
         "10.0.1 200 100 arp",
         true,
         Range("10.0.1.", 200, 100, ScanMethod::Arp),
         {}},
        {"a single address",
         "10.0.1 7 7 udp137",
         true,
         Range("10.0.1.", 7, 7, ScanMethod::Udp137),
         {}},
        {"an octet over 255", "10.0.256 1 9 udp137", false, {}, "无效的IP地址,含>255数字."},
        {"a last over 255", "10.0.1 1 300 udp137", false, {}, "无效的IP地址,含>255数字."},
        {"a four-octet prefix", "10.0.1.0 1 9 udp137", false, {}, "无效的IP地址,含非数字字符."},
        {"a two-octet prefix", "10.0 1 9 udp137", false, {}, "无效的IP地址,含非数字字符."},
        {"letters", "10.a.1 1 9 udp137", false, {}, "无效的IP地址,含非数字字符."},
        {"a minus sign", "10.0.1 -1 9 udp137", false, {}, "无效的IP地址,含非数字“-”字符."},
        {"a long octet", "10.0.1000 1 9 udp137", false, {}, "无效的IP地址,IP位大于3."},
        // The window's fields take leading zeros; a range of ours is written in one form only.
        {"a prefix with leading zeros",
         "010.000.01 1 10 udp137",
         false,
         {},
         "IP段格式不对：010.000.01（第1段“010”有前导零）"},
        {"a first with a leading zero",
         "10.0.1 07 9 udp137",
         false,
         {},
         "起始格式不对：07（有前导零）"},
        {"a last with a leading zero",
         "10.0.1 7 09 udp137",
         false,
         {},
         "结束格式不对：09（有前导零）"},
        {"an unknown method", "10.0.1 1 9 icmp", false, {}, "未知的扫描方式：icmp"},
        {"a method spelt otherwise", "10.0.1 1 9 ARP", false, {}, "未知的扫描方式：ARP"},
        {"no method", "10.0.1 1 9", false, {}, "格式应为“a.b.c 起始 结束 扫描方式”：10.0.1 1 9"},
        {"empty", "", false, {}, "格式应为“a.b.c 起始 结束 扫描方式”："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.covers);
        const MonitorRangeCheck check = ParseMonitorRangeEntry(c.entry);
        // Stops the case on a wrong verdict and prints the parser's message, so the range or
        // message checks never run on a mismatched result.
        ASSERT_EQ(check.ok, c.ok) << check.message.toStdString();
        if (c.ok) {
            EXPECT_EQ(check.range, c.range);
            // And back: the entry as it is written, which parses to the same range.
            EXPECT_EQ(ParseMonitorRangeEntry(MonitorRangeEntry(check.range)).range, c.range);
        } else {
            EXPECT_EQ(check.message, c.message);
        }
    }
    // Writing keeps the direction, 200 before 100, and the method name in lower case.
    EXPECT_EQ(MonitorRangeEntry(Range("10.0.1.", 200, 100, ScanMethod::NetBios)),
              "10.0.1 200 100 netbios");
}

TEST(MonitorRanges, AListNamesItsFirstBadRowAndRefusesTheSameAddressesTwice) {
    // Builds a row from field texts as typed, so an empty last field can be tested; the method
    // defaults to Udp137.
    const auto row = [](const QString& prefix, const QString& first, const QString& last,
                        ScanMethod method = ScanMethod::Udp137) {
        return CheckMonitorRange(prefix, first, last, method);
    };
    EXPECT_EQ(CheckMonitorRangeList({}, 2), "");
    EXPECT_EQ(CheckMonitorRangeList({row("10.0.1", "1", "9"), row("10.0.2", "1", "9")}, 2), "");
    // Row numbers start at the second argument: with 2, index 1 is reported as row 3, and the
    // duplicate below at index 2 as row 4 against row 2.
    EXPECT_EQ(CheckMonitorRangeList({row("10.0.1", "1", "9"), row("10.0.2", "1", "")}, 2),
              "第3行：无效的IP地址,含非数字字符.");
    // The same addresses, whatever the method or the direction.
    EXPECT_EQ(CheckMonitorRangeList({row("10.0.1", "1", "9"), row("10.0.2", "1", "9"),
                                     row("10.0.1", "9", "1", ScanMethod::Arp)},
                                    2),
              "第4行：与第2行的范围相同");
    // Overlapping is not the same: both are scanned.
    EXPECT_EQ(CheckMonitorRangeList({row("10.0.1", "1", "9"), row("10.0.1", "1", "10")}, 2), "");
}

// Ranges with the window's addresses are dropped whatever their method or direction, and a
// repeated range is scanned once. The rest keep their listed order, so other, windowByArp, third,
// other gives other, third.
TEST(MonitorRanges, ATimedRunScansEachFurtherRangeOnceAndNeverTheWindowsAgain) {
    const MonitorRange window = Range("10.0.1.", 1, 254, ScanMethod::Udp137);
    const MonitorRange other = Range("10.0.2.", 1, 254, ScanMethod::Arp);
    const MonitorRange third = Range("10.0.3.", 5, 6, ScanMethod::NetBios);
    const MonitorRange windowByArp = Range("10.0.1.", 254, 1, ScanMethod::Arp);
    EXPECT_EQ(RangesAfterWindow(window, {}), QVector<MonitorRange>{});
    EXPECT_EQ(RangesAfterWindow(window, {other, windowByArp, third, other}),
              (QVector<MonitorRange>{other, third}));
    // Fields that are not a range exclude nothing.
    EXPECT_EQ(RangesAfterWindow(std::nullopt, {windowByArp, other}),
              (QVector<MonitorRange>{windowByArp, other}));
}

TEST(MonitorRanges, SettingsKeepOneEntryPerRangeAndSkipWhatDoesNotParse) {
    // A temporary INI file keeps the test away from real settings; with the key absent there are
    // no ranges.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings settings(dir.filePath("z.conf"), QSettings::IniFormat);
    EXPECT_TRUE(ReadExtraRanges(settings).isEmpty());

    const QVector<MonitorRange> ranges = {Range("10.0.2.", 1, 254, ScanMethod::Arp),
                                          Range("10.0.3.", 5, 6, ScanMethod::NetBios)};
    WriteExtraRanges(settings, ranges);
    // Entries are stored as a string list in the order written.
    EXPECT_EQ(settings.value(kExtraRangesKey).toStringList(),
              (QStringList{"10.0.2 1 254 arp", "10.0.3 5 6 netbios"}));
    EXPECT_EQ(ReadExtraRanges(settings), ranges);

    // One range alone survives the file's plain-string form; a hand-made bad entry is left out.
    WriteExtraRanges(settings, {ranges[1]});
    // Writes the file so that a second QSettings on the same path reads what was written.
    settings.sync();
    EXPECT_EQ(ReadExtraRanges(QSettings(dir.filePath("z.conf"), QSettings::IniFormat)),
              QVector<MonitorRange>{ranges[1]});
    settings.setValue(kExtraRangesKey,
                      QStringList{"10.0.9 1 2 carrier-pigeon", "10.0.2 1 254 arp"});
    // The entry with an unknown method is skipped, while the valid one after it is still read.
    EXPECT_EQ(ReadExtraRanges(settings), QVector<MonitorRange>{ranges[0]});

    // The plans after the window's range, with the window's own left out.
    ScanPlan window;
    window.prefix = "10.0.2.";
    window.first = 254;
    window.last = 1;
    settings.setValue(kExtraRangesKey, QStringList{"10.0.2 1 254 arp", "10.0.3 5 6 netbios"});
    const QVector<ScanPlan> plans = PlansAfterWindow(window, settings);
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans[0].prefix, "10.0.3.");
    EXPECT_EQ(plans[0].method, ScanMethod::NetBios);
    // With no window both entries become plans.
    EXPECT_EQ(PlansAfterWindow(std::nullopt, settings).size(), 2);
}
