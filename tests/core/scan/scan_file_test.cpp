#include "core/scan/scan_file.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QStringEncoder>

using namespace zelvarin;

namespace {}  // namespace

namespace zelvarin {
void PrintTo(const ScanRow& r, std::ostream* os) {
    *os << ScanFileLine(r).toStdString();
}
}  // namespace zelvarin

namespace {

QByteArray Gbk(const QString& text) {
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

const QVector<ScanRow> kRows = {
    {"1", "192.168.0.1", "00-0A-E4-20-53-57", "WS01", "WORKGROUP"},
    {"", "192.168.0.2", "IP无响应", "", ""},
    {"2", "192.168.0.3", "00-0A-E4-20-53-58", "财务,一号", "办公室"},
};

QByteArray WrittenFile(const QVector<ScanRow>& rows) {
    QString text;
    for (const ScanRow& r : rows) text += ScanFileLine(r) + "\r\n";
    return Gbk(text);
}

}  // namespace

TEST(ScanFileLine, QuotesEveryFieldUnchanged) {
    EXPECT_EQ(ScanFileLine(kRows[0]),
              QStringLiteral(R"("1","192.168.0.1","00-0A-E4-20-53-57","WS01","WORKGROUP")"));
    EXPECT_EQ(ScanFileLine(kRows[1]), QStringLiteral(R"("","192.168.0.2","IP无响应","","")"));
}

TEST(ReadScanFile, ReadsWhatTheWriterWrites) {
    const ScanFileContent got = ReadScanFile(WrittenFile(kRows));
    ASSERT_TRUE(got.ok()) << got.error.toStdString();
    EXPECT_EQ(got.rows, kRows);
}

TEST(ReadScanFile, FieldAndLineRules) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QVector<ScanRow> rows;
    };
    const ScanRow abc{"a", "b", "c", "d", "e"};
    const Case cases[] = {
        {"last line end gives no extra row", "\"a\",\"b\",\"c\",\"d\",\"e\"\r\n", {abc}},
        {"no line end after the last line", "\"a\",\"b\",\"c\",\"d\",\"e\"", {abc}},
        {"LF line ends",
         "\"a\",\"b\",\"c\",\"d\",\"e\"\n\"a\",\"b\",\"c\",\"d\",\"e\"\n",
         {abc, abc}},
        {"empty and blank lines passed over",
         "\r\n\"a\",\"b\",\"c\",\"d\",\"e\"\r\n  \r\n\r\n",
         {abc}},
        {"unquoted fields trimmed, blanks outside quotes ignored",
         " 1 ,  \"10.0.0.1\"\t, ab c ,, x \r\n",
         {{"1", "10.0.0.1", "ab c", "", "x"}}},
        {"blanks inside quotes kept",
         "\" a \",\"b\",\"c\",\"d\",\" \"\r\n",
         {{" a ", "b", "c", "d", " "}}},
        {"comma at the end opens an empty fifth field",
         "\"a\",\"b\",\"c\",\"d\",\r\n",
         {{"a", "b", "c", "d", ""}}},
        {"UTF-8 accepted",
         QStringLiteral("\"\",\"10.0.0.9\",\"IP无响应\",\"\",\"\"\r\n").toUtf8(),
         {{"", "10.0.0.9", "IP无响应", "", ""}}},
        {"UTF-8 byte order mark dropped",
         "\xEF\xBB\xBF" + QStringLiteral("\"1\",\"b\",\"c\",\"名\",\"e\"\r\n").toUtf8(),
         {{"1", "b", "c", "名", "e"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        const ScanFileContent got = ReadScanFile(c.bytes);
        EXPECT_TRUE(got.ok()) << c.name << ": " << got.error.toStdString();
        EXPECT_EQ(got.rows, c.rows) << c.name;
    }
}

TEST(ReadScanFile, MalformedLineGivesNoRowsAndNamesTheLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
    };
    const QByteArray good = "\"a\",\"b\",\"c\",\"d\",\"e\"\r\n";
    const Case cases[] = {
        {"four fields", good + "\"a\",\"b\",\"c\",\"d\"\r\n" + good, 2},
        {"six fields", good + good + "a,b,c,d,e,f\r\n", 3},
        {"one field", "just text\r\n", 1},
        {"quote never closed", "\"a\",\"b\",\"c\",\"d\",\"e\r\n" + good, 1},
        {"quote inside a quoted field", "\"a\",\"b\"x\",\"c\",\"d\",\"e\"\r\n", 1},
        {"blank lines still counted", "\r\n\r\n" + good + "x\r\n", 4},
        {"bytes neither UTF-8 nor GBK", good + "\"a\",\"\x81\x7F\",\"c\",\"d\",\"e\"\r\n", 2},
        {"GBK lead byte cut off by the line end", good + "\"a\",\"b\",\"c\",\"d\",x\xB0\r\n", 2},
    };
    for (const Case& c : cases) {
        const ScanFileContent got = ReadScanFile(c.bytes);
        EXPECT_FALSE(got.ok()) << c.name;
        EXPECT_TRUE(got.rows.isEmpty()) << c.name;
        EXPECT_EQ(got.errorLine, c.line) << c.name;
        EXPECT_TRUE(got.error.contains(QString::number(c.line))) << c.name;
    }
}
