#include "core/import/cell_text.h"
#include "common/qt_gtest.h"
#include "core/import/xlsx_sheet.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelvarin {
namespace {

TEST(NumberText, WholeNumbersAsIntegersOthersShortest) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {13800138000.0, "13800138000"},  // a phone number, never 1.38E+10
        {0.0, "0"},
        {-0.0, "0"},
        {-42.0, "-42"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},  // beyond this, integer digits would only be invented
        {0.1, "0.1"},
        {101.5, "101.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {1.5e-7, "1.5e-07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText(c.value), QString::fromLatin1(c.text)) << c.text;
    // The shortest text reads back as the same number.
    for (double v : {0.1, 2.0 / 3.0, 1e-300, 6.02214076e23}) EXPECT_EQ(NumberText(v).toDouble(), v);
}

TEST(ClassifyNumberFormat, BuiltinIdsAndCustomCodes) {
    using K = NumberFormatKind;
    const struct {
        int id;
        const char* code;
        K kind;
    } cases[] = {
        {0, "", K::Number},
        {14, "", K::Date},
        {22, "", K::Date},
        {20, "", K::Time},
        {49, "", K::Number},
        {57, "", K::Date},
        {164, "General", K::Number},
        {164, "0.00E+00", K::Number},
        {164, "yyyy\\-mm\\-dd", K::Date},
        {164, "yyyy\\-mm\\-dd\\ hh:mm:ss", K::Date},
        {164, "[$-804]yyyy\"年\"m\"月\"d\"日\"", K::Date},
        {164, "hh:mm:ss", K::Time},
        {164, "[h]:mm", K::Time},
        {164, "mmm", K::Date},
        {164, "\"TRUE\";\"TRUE\";\"FALSE\"", K::Number},  // LibreOffice's boolean format
        {164, "[Red]#,##0.00", K::Number},
        {164, "\"day\" 0", K::Number},  // letters in quotes are literal text
        {14, "0.00", K::Number},        // a custom code overrides the built-in meaning
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyNumberFormat(c.id, QString::fromUtf8(c.code)), c.kind)
            << c.id << " " << c.code;
}

TEST(SerialDateText, BothEpochsTimesAndLimits) {
    using K = NumberFormatKind;
    const struct {
        double serial;
        bool date1904;
        K kind;
        const char* text;  // nullptr: not a date, the caller prints the number
    } cases[] = {
        {45366, false, K::Date, "2024-03-15"},
        {45366.3541666667, false, K::Date, "2024-03-15 08:30:00"},
        {45366.99999999, false, K::Date, "2024-03-16"},  // rounds to the next midnight
        {1, false, K::Date, "1900-01-01"},
        {59, false, K::Date, "1900-02-28"},
        {60, false, K::Date, "1900-02-29"},  // the spreadsheet's own leap day
        {61, false, K::Date, "1900-03-01"},
        {0, true, K::Date, "1904-01-01"},
        {43904, true, K::Date, "2024-03-15"},
        {0.5, false, K::Time, "12:00:00"},
        {1.5, false, K::Time, "1900-01-01 12:00:00"},
        {2958465, false, K::Date, "9999-12-31"},
        {2958466, false, K::Date, nullptr},
        {-1, false, K::Date, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), false, K::Date, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = SerialDateText(c.serial, c.date1904, c.kind);
        if (c.text) {
            EXPECT_EQ(text.value_or(QStringLiteral("<none>")), QString::fromLatin1(c.text))
                << c.serial;
        } else {
            EXPECT_FALSE(text.has_value()) << c.serial;
        }
    }
}

TEST(DecodeXmlEscapes, OnlyWellFormedEscapes) {
    EXPECT_EQ(DecodeXmlEscapes(QStringLiteral("a_x000D_b")), QStringLiteral("a\rb"));
    EXPECT_EQ(DecodeXmlEscapes(QStringLiteral("_x005F_x000D_")), QStringLiteral("_x000D_"));
    EXPECT_EQ(DecodeXmlEscapes(QStringLiteral("_x00G1_ _x12_ _x")),
              QStringLiteral("_x00G1_ _x12_ _x"));
    EXPECT_EQ(DecodeXmlEscapes(QStringLiteral("张_x4E09_")), QStringLiteral("张三"));
}

TEST(ParseCellReference, ColumnsRowsAndLimits) {
    const struct {
        const char* ref;
        int row, column;  // -1: refused
    } cases[] = {
        {"A1", 0, 0},
        {"b12", 11, 1},
        {"Z1", 0, 25},
        {"AA1", 0, 26},
        {"XFD1048576", 1048575, 16383},
        {"XFE1", -1, -1},
        {"A1048577", -1, -1},
        {"A0", -1, -1},
        {"1", -1, -1},
        {"A", -1, -1},
        {"A1B", -1, -1},
        {"", -1, -1},
        {"AAAAAAAAAAAAAAAAAAAAAA1", -1, -1},
        {"A99999999999999999999", -1, -1},
    };
    for (const auto& c : cases) {
        int row = -1, column = -1;
        const bool ok = ParseCellReference(QString::fromLatin1(c.ref), &row, &column);
        EXPECT_EQ(ok, c.row >= 0) << c.ref;
        if (ok) {
            EXPECT_EQ(std::make_pair(row, column), std::make_pair(c.row, c.column)) << c.ref;
        }
    }
}

}  // namespace
}  // namespace zelvarin
