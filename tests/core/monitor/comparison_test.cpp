#include "core/monitor/comparison.h"

#include <gtest/gtest.h>

#include "common/engine_fixture.h"
#include "common/qt_gtest.h"

#include <vector>

using namespace zelvarin;
using zelvarin::testing::EngineTest;

namespace {

const QString kMacA = "00-0A-E4-20-53-57";
const QString kMacB = "00-0A-E4-20-53-58";
const QString kMacC = "00-0A-E4-20-53-59";

}  // namespace

TEST(Comparison, FindingTextsCharacterForCharacter) {
    EXPECT_EQ(FindingIpFiledForOther(kMacA, "192.168.0.5", kMacB),
              QStringLiteral("00-0A-E4-20-53-57滥用IP:192.168.0.5;此IP应属于00-0A-E4-20-53-58"));
    EXPECT_EQ(FindingIpNotAssigned(kMacA, "192.168.0.5"),
              QStringLiteral("00-0A-E4-20-53-57滥用IP:192.168.0.5;此IP未分配"));
    EXPECT_EQ(FindingMacFiledWithOther(kMacA, "192.168.0.5", "192.168.0.9"),
              QStringLiteral("00-0A-E4-20-53-57滥用IP:192.168.0.5;此MAC应该使用192.168.0.9"));
    EXPECT_EQ(FindingMacNotFiled(kMacA, "192.168.0.5"),
              QStringLiteral("00-0A-E4-20-53-57滥用IP:192.168.0.5;此MAC未备案,属于私接入网"));
}

TEST(Comparison, StampIsDateFullWidthSemicolonTime) {
    const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 42));
    const QLocale c(QLocale::C);
    EXPECT_EQ(FindingStamp(at, c), c.toString(at.date(), QLocale::ShortFormat) +
                                       QStringLiteral("；") + QStringLiteral("09:05:42"));
    const QLocale zh(QLocale::Chinese, QLocale::China);
    const QString stamp = FindingStamp(at, zh);
    EXPECT_TRUE(stamp.startsWith(zh.toString(at.date(), QLocale::ShortFormat) + u'；'))
        << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith(QStringLiteral("09:05:42"))) << stamp.toStdString();
}

namespace {

// Each case: the filing list in display order, one scan row, the checks, and what the row
// comparison must write and where the filing list's selection must end.
struct RowCase {
    const char* name;
    QVector<AddressPair> filing;
    AddressPair scan;
    CompareChecks checks;
    QStringList findings;
    std::optional<qsizetype> selected;
    bool focus;
};

const std::vector<RowCase>& RowCases() {
    const QString ip = "192.168.0.5";
    const QVector<AddressPair> matching = {{"192.168.0.1", kMacC}, {ip, kMacA}};
    // Text the comparison's own case rules fold (a ligature, a dotless i) or keep apart (a
    // Cyrillic letter that looks Latin), where an engine's SQL might judge otherwise.
    const QString ligatureMac = QStringLiteral("00-16-3e-\uFB00-00-01");
    const QString cyrillicMac = QStringLiteral("00-0\u0410-E4-20-53-57");
    static const std::vector<RowCase> cases = {
        {"both checks off", {{ip, kMacB}}, {ip, kMacA}, {false, false}, {}, std::nullopt, false},
        {"full match", matching, {ip, kMacA}, {true, true}, {}, 1, false},
        {"IP filed for another, MAC filed with a third IP: IP check first",
         {{ip, kMacB}, {"192.168.0.9", kMacA}},
         {ip, kMacA},
         {true, true},
         {FindingIpFiledForOther(kMacA, ip, kMacB),
          FindingMacFiledWithOther(kMacA, ip, "192.168.0.9")},
         1,
         false},
        {"neither filed",
         {{"192.168.0.1", kMacC}, {"192.168.0.2", kMacB}},
         {ip, kMacA},
         {true, true},
         {FindingIpNotAssigned(kMacA, ip), FindingMacNotFiled(kMacA, ip)},
         1,
         true},
        {"empty filing list: both not-filed forms, no selection",
         {},
         {ip, kMacA},
         {true, true},
         {FindingIpNotAssigned(kMacA, ip), FindingMacNotFiled(kMacA, ip)},
         std::nullopt,
         false},
        {"silent row", {{ip, kMacB}}, {ip, "IP无响应"}, {true, true}, {}, std::nullopt, false},
        {"lower-case filed MAC: found by MAC, differs for the IP check",
         {{ip, kMacA.toLower()}},
         {ip, kMacA},
         {true, true},
         {FindingIpFiledForOther(kMacA, ip, kMacA.toLower())},
         0,
         false},
        {"lower-case scanned MAC: as scanned for the IP check, upper-cased for the MAC check",
         {{ip, kMacB}},
         {ip, kMacA.toLower()},
         {true, true},
         {FindingIpFiledForOther(kMacA.toLower(), ip, kMacB), FindingMacNotFiled(kMacA, ip)},
         0,
         true},
        {"two rows with one IP, the first with an empty MAC: not assigned",
         {{ip, ""}, {ip, kMacA}},
         {ip, kMacA},
         {true, false},
         {FindingIpNotAssigned(kMacA, ip)},
         0,
         false},
        {"MAC check alone: topmost of two rows with the MAC wins",
         {{"192.168.0.7", kMacA}, {ip, kMacA}},
         {ip, kMacA},
         {false, true},
         {FindingMacFiledWithOther(kMacA, ip, "192.168.0.7")},
         0,
         false},
        {"IP compared ignoring case, returned MAC unchanged",
         {{"HOST-A", kMacB.toLower()}},
         {"host-a", kMacB.toLower()},
         {true, false},
         {},
         0,
         false},
        {"a ligature in the filed MAC upper-cases to FF: found by the MAC check",
         {{"192.168.0.8", ligatureMac}},
         {ip, "00-16-3E-FF-00-01"},
         {false, true},
         {FindingMacFiledWithOther("00-16-3E-FF-00-01", ip, "192.168.0.8")},
         0,
         false},
        {"a Cyrillic letter in the filed MAC is no Latin one",
         {{ip, cyrillicMac}},
         {ip, kMacA},
         {true, true},
         {FindingIpFiledForOther(kMacA, ip, cyrillicMac), FindingMacNotFiled(kMacA, ip)},
         0,
         true},
        {"a dotless i in the filed IP text upper-cases to I for the lookup; the MAC check "
         "compares the IP exactly",
         {{QStringLiteral("host-\u0131"), kMacB}},
         {"HOST-I", kMacB},
         {true, true},
         {FindingMacFiledWithOther(kMacB, "HOST-I", QStringLiteral("host-\u0131"))},
         0,
         false},
    };
    return cases;
}

}  // namespace

TEST(Comparison, RowComparisonCases) {
    for (const RowCase& c : RowCases()) {
        const FilingLookup filing(c.filing);
        LookupTrace trace;
        QStringList findings;
        CompareScanRow(filing, c.scan, c.checks, trace, findings);
        EXPECT_EQ(findings, c.findings) << c.name;
        EXPECT_EQ(trace.selectedRow, c.selected) << c.name;
        EXPECT_EQ(trace.focusFilingList, c.focus) << c.name;
    }
}

// The same cases with the filing rows filed in the register and read back on either engine as
// the comparisons read them: the window's whole list, and the command line's read narrowed on
// the database to the rows the scanned addresses can match. Both find what the list in memory
// finds; the engines' SQL must not fold case differently from the comparison.
class ComparisonThroughTheRegister : public EngineTest {};

TEST_P(ComparisonThroughTheRegister, RowComparisonCases) {
    for (const RowCase& c : RowCases()) {
        SCOPED_TRACE(c.name);
        clearFilingTable();
        for (const AddressPair& row : c.filing) addRecord(row.ip, row.mac);
        QVector<FilingRecord> whole, narrowed;
        ASSERT_TRUE(store().addresses(whole));
        ASSERT_TRUE(store().addressesMatching({c.scan.ip}, {c.scan.mac}, narrowed));

        LookupTrace trace;
        QStringList findings;
        CompareScanRow(FilingLookup(AddressPairsOf(whole)), c.scan, c.checks, trace, findings);
        EXPECT_EQ(findings, c.findings);
        EXPECT_EQ(trace.selectedRow, c.selected);
        EXPECT_EQ(trace.focusFilingList, c.focus);

        // Where a lookup that misses ends depends on the rows read; the findings do not.
        findings.clear();
        CompareScanRow(FilingLookup(AddressPairsOf(narrowed)), c.scan, c.checks, trace, findings);
        EXPECT_EQ(findings, c.findings);
    }
}

ZELVARIN_ON_BOTH_ENGINES(ComparisonThroughTheRegister);

TEST(Comparison, DisplayOrderDecidesWhichRowWins) {
    const QString ip = "192.168.0.5";
    // The same two records, as the list shows them before and after sorting by MAC.
    const QVector<AddressPair> byId = {{ip, kMacB}, {ip, kMacA}};
    const QVector<AddressPair> byMac = {{ip, kMacA}, {ip, kMacB}};
    QStringList findings;
    LookupTrace trace;
    CompareScanRow(FilingLookup(byId), {ip, kMacA}, {true, false}, trace, findings);
    EXPECT_EQ(findings, QStringList{FindingIpFiledForOther(kMacA, ip, kMacB)});
    findings.clear();
    CompareScanRow(FilingLookup(byMac), {ip, kMacA}, {true, false}, trace, findings);
    EXPECT_TRUE(findings.isEmpty());
}

TEST(Comparison, LookupsMatchAWalkFromTheTop) {
    const FilingLookup filing({{"10.0.0.1", "aa-bb"}, {"10.0.0.2", ""}, {"10.0.0.1", "CC-DD"}});
    LookupTrace trace;
    QString mac = "Aa-Bb";
    EXPECT_EQ(FindIpOfMac(filing, mac, trace), "10.0.0.1");
    EXPECT_EQ(mac, "AA-BB");
    EXPECT_EQ(FindMacOfIp(filing, "10.0.0.1", trace), "aa-bb");
    EXPECT_EQ(trace.selectedRow, 0);
    QString none = "ee-ff";
    EXPECT_EQ(FindIpOfMac(filing, none, trace), "");
    EXPECT_EQ(none, "EE-FF");
    EXPECT_EQ(trace.selectedRow, 2);  // a miss ends on the last row
    EXPECT_TRUE(trace.focusFilingList);
    QString empty;
    EXPECT_EQ(FindIpOfMac(filing, empty, trace), "10.0.0.2");  // an empty MAC matches an empty one
    EXPECT_EQ(trace.selectedRow, 1);
}

TEST(Comparison, CompareAllKeepsRowOrderAndLastLookup) {
    const FilingLookup filing({{"10.0.0.1", kMacA}, {"10.0.0.2", kMacB}});
    const QVector<AddressPair> scan = {
        {"10.0.0.9", kMacC}, {"10.0.0.3", "IP无响应"}, {"10.0.0.1", kMacA}};
    const FullComparison out = CompareAll(scan, filing, {true, true});
    EXPECT_EQ(out.findings, (QStringList{FindingIpNotAssigned(kMacC, "10.0.0.9"),
                                         FindingMacNotFiled(kMacC, "10.0.0.9")}));
    EXPECT_EQ(out.trace.selectedRow, 0);  // the last lookup found the first record
    EXPECT_TRUE(out.trace.focusFilingList);
}
