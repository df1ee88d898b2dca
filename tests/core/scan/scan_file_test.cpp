/*
 * Tests the scan file format. ScanFileLine quotes five fields unchanged; EncodeScanFile turns rows
 * into code page 936 bytes with CRLF after every line and lists any rows it had to alter.
 * SaveScanFile writes those bytes over any existing file, and ReadScanFile and LoadScanFile parse
 * them back. kRows and kFileBytes are the shared pair of rows and their exact file bytes. A parse
 * that finds any malformed line returns no rows and names that 1-based line.
 */
#include "core/scan/scan_file.h"

#include "core/scan/nbstat_codec.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zelvarin;

namespace zelvarin {
// Lets gtest print a failing ScanRow as its file line instead of raw bytes.
void PrintTo(const ScanRow& r, std::ostream* os) {
    *os << ScanFileLine(r).toStdString();
}
}  // namespace zelvarin

namespace {

// Three answering rows and one silent row; a name in code page 936 holding a comma, and
// "鹿", whose code page 936 bytes C2 B9 also happen to be valid UTF-8 (for "¹").
const QVector<ScanRow> kRows = {
    {"1", "192.168.0.1", "00-0A-E4-20-53-57", "WS01", "WORKGROUP"},
    SilentRow("192.168.0.2"),
    {"2", "192.168.0.3", "00-0A-E4-20-53-58", "财务,一号", "办公室"},
    {"3", "192.168.0.4", "00-0A-E4-20-53-59", "鹿", "WORKGROUP"},
};

// The non-ASCII fields appear here only as their code page 936 bytes; every line, the last
// included, ends in CRLF.
const QByteArray kFileBytes =
    "\"1\",\"192.168.0.1\",\"00-0A-E4-20-53-57\",\"WS01\",\"WORKGROUP\"\r\n"
    "\"\",\"192.168.0.2\",\"IP\xCE\xDE\xCF\xEC\xD3\xA6\",\"\",\"\"\r\n"
    "\"2\",\"192.168.0.3\",\"00-0A-E4-20-53-58\",\"\xB2\xC6\xCE\xF1,\xD2\xBB\xBA\xC5\","
    "\"\xB0\xEC\xB9\xAB\xCA\xD2\"\r\n"
    "\"3\",\"192.168.0.4\",\"00-0A-E4-20-53-59\",\"\xC2\xB9\",\"WORKGROUP\"\r\n";

// A file that cannot be opened yields a marker text rather than empty bytes, so it cannot equal an
// expected empty content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only if the open succeeded and every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

TEST(ScanFileLine, QuotesEveryFieldUnchanged) {
    EXPECT_EQ(ScanFileLine(kRows[0]),
              QStringLiteral(R"("1","192.168.0.1","00-0A-E4-20-53-57","WS01","WORKGROUP")"));
    // A silent row has an empty number and a fixed third field, and its name and workgroup are
    // empty.
    EXPECT_EQ(ScanFileLine(kRows[1]), QStringLiteral(R"("","192.168.0.2","IP无响应","","")"));
}

TEST(ScanFile, ExactBytesInCodePage936WithCrLfAfterEveryLine) {
    const ScanFileBytes encoded = EncodeScanFile(kRows);
    ASSERT_TRUE(encoded.ok()) << encoded.error.toStdString();
    EXPECT_EQ(encoded.bytes, kFileBytes);
    // No rows encode to no bytes at all, not even a line end.
    EXPECT_TRUE(EncodeScanFile({}).bytes.isEmpty());
}

TEST(ScanFile, SaveAndLoadGiveTheSameRowsAndImages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("扫描 1.ipm"));
    // The existing file is longer than nothing but different from the new content, so an exact
    // byte match after saving shows the file was replaced, not partly overwritten.
    ASSERT_TRUE(WriteAll(path, "an older, longer file that the save replaces\r\n"));
    ASSERT_EQ(SaveScanFile(path, kRows).error, QString());
    EXPECT_EQ(ReadAll(path), kFileBytes);

    const ScanFileContent loaded = LoadScanFile(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    // The loaded third row must decode as code page 936 even though its bytes also form valid
    // UTF-8.
    EXPECT_EQ(loaded.rows, kRows);  // "鹿", not "¹"
    QVector<bool> answering;
    for (const ScanRow& r : loaded.rows) answering << ShowsAnsweringImage(r);
    EXPECT_EQ(answering, (QVector<bool>{true, false, true, true}));
    // The image follows the first field, not the MAC column.
    EXPECT_FALSE(ShowsAnsweringImage({"", "10.0.0.1", "00-00-00-00-00-01", "", ""}));
    EXPECT_TRUE(ShowsAnsweringImage({"7", "10.0.0.1", "IP无响应", "", ""}));
}

// Characters the format cannot hold (quotes, line breaks, anything outside code page 936, lone
// surrogates, stray network bytes) are written as one "?" each, and the characters around them are
// kept.
TEST(ScanFile, CharactersTheFormatCannotCarryAreSavedAsQuestionMarks) {
    struct Case {
        const char* name;
        ScanRow bad;
        ScanRow saved;
    };
    // A name as it comes off the network: 0x81 0x20 is no code page 936 sequence.
    const QString fromTheWire = DecodeNetBiosName(QByteArray("PC\x81\x20\xB2\xC6         ", 15));
    const Case cases[] = {
        {"double quote in a name",
         {"2", "10.0.0.2", "00-00-00-00-00-02", "a\"b", ""},
         {"2", "10.0.0.2", "00-00-00-00-00-02", "a?b", ""}},
        {"double quote in the number",
         {"\"", "10.0.0.2", "x", "", ""},
         {"?", "10.0.0.2", "x", "", ""}},
        {"line breaks in a workgroup",
         {"2", "10.0.0.2", "x", "", "a\r\nb"},
         {"2", "10.0.0.2", "x", "", "a??b"}},
        {"character outside code page 936, kept characters around it",
         {"2", "10.0.0.2", "x", "财😀务", ""},
         {"2", "10.0.0.2", "x", "财?务", ""}},
        {"Hangul outside code page 936",
         {"2", "10.0.0.2", "x", "", "한국"},
         {"2", "10.0.0.2", "x", "", "??"}},
        {"lone surrogate",
         {"2", "10.0.0.2", QString(QChar(0xD800)), "", ""},
         {"2", "10.0.0.2", "?", "", ""}},
        {"name with bytes that are not code page 936",
         {"2", "10.0.0.2", "x", fromTheWire, "WG"},
         {"2", "10.0.0.2", "x", "PC? 财", "WG"}},
        {"name whose last character is cut off",
         {"2", "10.0.0.2", "x", DecodeNetBiosName("ABCDEFGHIJKLMN\xB2"), "WG"},
         {"2", "10.0.0.2", "x", "ABCDEFGHIJKLMN?", "WG"}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.ipm"));
    for (const Case& c : cases) {
        // The bad row sits at 1-based positions 2 and 4 around unchanged rows, so changedRows must
        // be exactly {2, 4} and the silent row at 3 is not counted.
        const QVector<ScanRow> rows = {kRows[0], c.bad, kRows[1], c.bad};
        const ScanFileBytes encoded = EncodeScanFile(rows);
        ASSERT_TRUE(encoded.ok()) << c.name << ": " << encoded.error.toStdString();
        EXPECT_EQ(encoded.changedRows, (QVector<int>{2, 4})) << c.name;

        // Each case starts from an existing file, so every save replaces one.
        ASSERT_TRUE(WriteAll(path, kFileBytes));
        const ScanFileSave saved = SaveScanFile(path, rows);
        ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error.toStdString();
        // The save note names rows 2 and 4, and the file holds exactly the encoded bytes.
        EXPECT_TRUE(saved.note.contains(QStringLiteral("第2、4行"))) << saved.note.toStdString();
        EXPECT_EQ(ReadAll(path), encoded.bytes) << c.name;
        const ScanFileContent back = LoadScanFile(path);
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.error.toStdString();
        EXPECT_EQ(back.rows, (QVector<ScanRow>{kRows[0], c.saved, kRows[1], c.saved})) << c.name;
    }
    // Rows the format carries as they are change nothing and need no note.
    const ScanFileSave plain = SaveScanFile(path, kRows);
    // Rows that need no change give an empty note.
    EXPECT_TRUE(plain.ok() && plain.note.isEmpty()) << plain.note.toStdString();
}

TEST(ScanFile, SaveThatCannotBeWrittenSaysSo) {
    QTemporaryDir dir;
    // The parent folder does not exist; the error names the path and no file is left behind.
    const QString path = dir.filePath(QStringLiteral("no such folder/a.ipm"));
    const QString error = SaveScanFile(path, kRows).error;
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ReadScanFile, FieldAndLineRules) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QVector<ScanRow> rows;
    };
    const ScanRow abc{"a", "b", "c", "d", "e"};
    // Unquoted fields are trimmed, quoted fields keep their blanks, blank lines are skipped, and a
    // trailing comma opens an empty field. Without a byte-order mark the bytes are read as code
    // page 936 even when they are valid UTF-8; with one they are read as UTF-8.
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
        {"valid UTF-8 without a byte-order mark is still code page 936",
         "\"\",\"10.0.0.9\",\"\xC2\xB9\",\"\",\"\"\r\n",
         {{"", "10.0.0.9", "鹿", "", ""}}},
        {"UTF-8 after a byte-order mark",
         "\xEF\xBB\xBF" + QStringLiteral("\"1\",\"b\",\"IP无响应\",\"名\",\"e\"\r\n").toUtf8(),
         {{"1", "b", "", "名", "e", false}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        const ScanFileContent got = ReadScanFile(c.bytes);
        EXPECT_TRUE(got.ok()) << c.name << ": " << got.error.toStdString();
        EXPECT_EQ(got.rows, c.rows) << c.name;
    }
}

TEST(ReadScanFile, MalformedFileGivesNoRowsAndNamesTheLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
    };
    const QByteArray good = "\"a\",\"b\",\"c\",\"d\",\"e\"\r\n";
    // The line count includes blank lines: in the "blank lines still counted" case, two empty
    // lines and one good line put the bad line at 4. A lead byte that has no partner before a
    // comma, a line end or the end of the file makes the line invalid.
    const Case cases[] = {
        {"four fields", good + "\"a\",\"b\",\"c\",\"d\"\r\n" + good, 2},
        {"six fields", good + good + "a,b,c,d,e,f\r\n", 3},
        {"one field", "just text\r\n", 1},
        {"quote never closed", "\"a\",\"b\",\"c\",\"d\",\"e\r\n" + good, 1},
        {"quote inside a quoted field", "\"a\",\"b\"x\",\"c\",\"d\",\"e\"\r\n", 1},
        {"blank lines still counted", "\r\n\r\n" + good + "x\r\n", 4},
        {"bytes that are not code page 936", good + "\"a\",\"\x81\x7F\",\"c\",\"d\",\"e\"\r\n", 2},
        {"lead byte before a comma", good + good + "\"a\",b\xB0,\"c\",\"d\",\"e\"\r\n", 3},
        {"lead byte cut off by the line end", good + "\"a\",\"b\",\"c\",\"d\",x\xB0\r\n", 2},
        {"lead byte at the end of the file", good + "\"a\",\"b\",\"c\",\"d\",x\xB0", 2},
        {"invalid UTF-8 after a byte-order mark", "\xEF\xBB\xBF" + good + "\"\xC2\",b,c,d,e", 2},
    };
    for (const Case& c : cases) {
        const ScanFileContent got = ReadScanFile(c.bytes);
        EXPECT_FALSE(got.ok()) << c.name;
        EXPECT_TRUE(got.rows.isEmpty()) << c.name;
        EXPECT_EQ(got.errorLine, c.line) << c.name;
        // The message names the same line number as errorLine.
        EXPECT_TRUE(got.error.contains(QStringLiteral("第%1行").arg(c.line))) << c.name;
    }
}

TEST(LoadScanFile, FileThatCannotBeReadGivesNoRows) {
    QTemporaryDir dir;
    // Both a missing file and a folder fail, and the error names the path.
    for (const QString& path : {dir.filePath(QStringLiteral("missing.ipm")), dir.path()}) {
        const ScanFileContent got = LoadScanFile(path);
        EXPECT_FALSE(got.ok()) << path.toStdString();
        EXPECT_TRUE(got.rows.isEmpty());
        EXPECT_TRUE(got.error.contains(path)) << got.error.toStdString();
    }
    const QString bad = dir.filePath(QStringLiteral("bad.ipm"));
    ASSERT_TRUE(WriteAll(bad, kFileBytes + "\"only\",\"four\",\"fields\",\"\"\r\n"));
    const ScanFileContent got = LoadScanFile(bad);
    EXPECT_TRUE(got.rows.isEmpty());
    EXPECT_EQ(got.errorLine, 5);
    EXPECT_TRUE(got.error.contains(bad) && got.error.contains(QStringLiteral("第5行")))
        << got.error.toStdString();
}
