/*
 * Checks how list cells compare: by address part, by number, as plain text, or not at all. It also
 * checks which kind each column of the filing, scan and sheet preview lists uses, and that
 * prepared sort keys order cells as the pairwise comparison does. Each pairwise case runs in both
 * sort directions.
 */
#include "core/lists/list_compare.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

namespace {

struct CompareCase {
    const char* what;
    int kind;
    QString first;
    QString second;
    int ascending;  // expected result with direction 0
};

}  // namespace

TEST(CompareListTexts, KindsAndTheirEdges) {
    // In the address cases each of the four parts is padded to three characters and compared as
    // text, so 9 sorts before 10 and 010 equals 10. A cell that cannot be padded, with three
    // parts, a four-character part or nothing at all, makes the pair equal. Number cases likewise
    // call a pair equal when one side does not read as a number.
    const CompareCase cases[] = {
        {"ip: last part by value", kCompareIp, "192.168.0.9", "192.168.0.10", -1},
        {"ip: first part by value", kCompareIp, "9.0.0.1", "10.0.0.1", -1},
        {"ip: equal", kCompareIp, "10.0.0.1", "10.0.0.1", 0},
        {"ip: leading zeros pad alike", kCompareIp, "10.0.0.010", "10.0.0.10", 0},
        {"ip: blanks trimmed", kCompareIp, "  10.0.0.2 ", "10.0.0.10", -1},
        {"ip: case ignored", kCompareIp, "a.0.0.1", "A.0.0.1", 0},
        {"ip: parts beyond four ignored", kCompareIp, "1.2.3.4.9", "1.2.3.4", 0},
        {"ip: three parts compare equal", kCompareIp, "10.0.0", "1.1.1.1", 0},
        {"ip: four-character part compares equal", kCompareIp, "1000.0.0.1", "1.1.1.1", 0},
        {"ip: empty cell compares equal", kCompareIp, "", "1.1.1.1", 0},
        {"number: 2 before 10", kCompareNumber, "2", "10", -1},
        {"number: 10 after 2", kCompareNumber, "10", "2", 1},
        {"number: equal", kCompareNumber, "7", "7.0", 0},
        {"number: negative and fraction", kCompareNumber, "-3", "2.5", -1},
        {"number: blanks around", kCompareNumber, " 12 ", "9", 1},
        {"number: word compares equal", kCompareNumber, "abc", "1", 0},
        {"number: empty compares equal", kCompareNumber, "", "1", 0},
        {"number: $ on both", kCompareNumber, "$5", "$10", -1},
        {"number: $ on the first cuts both", kCompareNumber, "$5", "10", 1},  // 5 against 0
        {"number: $ only on the second is not a number", kCompareNumber, "10", "$5", 0},
        {"text: 10 before 2", kCompareText, "10", "2", -1},
        {"text: upper before lower", kCompareText, "B", "a", -1},
        {"text: case matters", kCompareText, "a", "A", 1},
        {"text: equal", kCompareText, "张三", "张三", 0},
        {"text: empty first", kCompareText, "", "a", -1},
        {"no kind: equal", kCompareNone, "1", "2", 0},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(CompareListTexts(c.first, c.second, c.kind, 0), c.ascending) << c.what;
        // Direction 1 must give the exact negation, so equal pairs stay 0 either way.
        EXPECT_EQ(CompareListTexts(c.first, c.second, c.kind, 1), -c.ascending) << c.what;
    }
}

TEST(CompareListTexts, PaddedIpText) {
    QString padded;
    // Empty parts become 000, as 1..2.3 shows. Fewer than four parts, or a part longer than three
    // characters, makes it return false.
    ASSERT_TRUE(PaddedIpText("192.168.0.9", &padded));
    EXPECT_EQ(padded, "192.168.000.009");
    ASSERT_TRUE(PaddedIpText("1..2.3", &padded));
    EXPECT_EQ(padded, "001.000.002.003");
    EXPECT_FALSE(PaddedIpText("1.2.3", &padded));
    EXPECT_FALSE(PaddedIpText("1.2.3.1000", &padded));
}

TEST(CompareListTexts, KindPerColumnOfEachList) {
    const int filing[] = {kCompareNumber, kCompareIp, kCompareText, kCompareText};
    const int scan[] = {kCompareNone, kCompareIp, kCompareNone, kCompareNone, kCompareNone};
    const int preview[] = {kCompareNumber, kCompareNumber, kCompareIp, kCompareText};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(FilingListCompareKind(c), filing[c]) << c;
    // A column beyond the four listed still compares as text in the filing list.
    EXPECT_EQ(FilingListCompareKind(17), kCompareText);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(ScanListCompareKind(c), scan[c]) << c;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(SheetPreviewCompareKind(c), preview[c]) << c;
}

// The sort compares prepared keys; they must order readable cells exactly as the pairwise
// rule does, and put unreadable ones after every readable one.
TEST(CompareListTexts, SortKeysAgreeWithThePairwiseRule) {
    const struct {
        int kind;
        QStringList readable;
        QStringList unreadable;
    } sets[] = {
        {kCompareIp,
         {"192.168.0.9", "192.168.0.10", "9.0.0.1", "10.0.0.1", " 10.0.0.1", "a.b.c.d", "A.B.C.D"},
         {"", "10.0.0", "1234.1.1.1"}},
        {kCompareNumber, {"2", "10", "-1", "2.5", " 3", "$7", "$12"}, {"", "x", "1a"}},
        {kCompareText, {"10", "2", "B", "a", "", "张三", "张"}, {}},
    };
    for (const auto& set : sets) {
        for (const QString& a : set.readable) {
            for (const QString& b : set.readable) {
                // Mixed "$" and plain cells follow the pairwise rule's one-sided reading only
                // there; the sort reads each cell on its own.
                if (set.kind == kCompareNumber && a.startsWith('$') != b.startsWith('$')) continue;
                EXPECT_EQ(CompareListSortKeys(MakeListSortKey(a, set.kind),
                                              MakeListSortKey(b, set.kind), set.kind),
                          CompareListTexts(a, b, set.kind))
                    << set.kind << " " << a.toStdString() << " / " << b.toStdString();
            }
            // Against an unreadable cell the keys always put the readable one first, while the
            // pairwise rule calls the pair equal. The text set lists no unreadable cells.
            for (const QString& bad : set.unreadable) {
                EXPECT_EQ(CompareListSortKeys(MakeListSortKey(a, set.kind),
                                              MakeListSortKey(bad, set.kind), set.kind),
                          -1);
                EXPECT_EQ(CompareListTexts(a, bad, set.kind), 0);
            }
        }
    }
}
