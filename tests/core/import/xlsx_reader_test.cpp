/*
 * Drives the XLSX reader over in-memory packages: Read wraps row markup in a worksheet and
 * packages it with fixed shared strings and styles, so each test states only rows and expected
 * text. The tests cover how each cell type and number format becomes text, how cells and rows are
 * placed by reference or by order, sheet listing, and refusals for bad references, deep or
 * unclosed XML, DTDs, oversize cell text, and too many sheets or cells. The last tests build real
 * zips through libzip and patch a declared size to check ZipPackage's per-part and per-package
 * byte limits and its case-insensitive lookup.
 */
#include "core/import/xlsx_reader.h"
#include "common/qt_gtest.h"
#include "core/import/bounded_xml.h"
#include "core/import/sheet_grid.h"
#include "core/import/xlsx_package.h"
#include "map_part_source.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace zelvarin {
namespace {

// Puts the rows inside sheetData of a worksheet in the SpreadsheetML main namespace.
QByteArray Worksheet(const QByteArray& sheetData) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

// A cell's s indexes cellXfs only: s=0 is general, s=1 built-in format 14 (a date), s=2 custom
// format 164, s=3 built-in 20 (a time); an s past the end, as s=99 below, reads as a plain number.
const QByteArray kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d h:mm\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"  // not a cell format: must not count
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"20\"/></cellXfs></styleSheet>";

// Index 0 is plain text, index 1 joins its runs to "MAC地址 " keeping the preserved trailing space,
// and index 2 ends in the _x000D_ escape, which decodes to a carriage return.
const QByteArray kSharedStrings =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>IP地址</t></si>"
    "<si><r><t>MAC</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">地址 </t></r>"
    "<rPh><t>ディズ</t></rPh></si>"  // phonetic run: not part of the text
    "<si><t>line_x000D_</t></si></sst>";

// Every caller reads sheet "S" with both kStyles and kSharedStrings present.
SheetResult Read(const QByteArray& sheetData, bool date1904 = false) {
    MapPartSource p = MinimalPackage(Worksheet(sheetData), kSharedStrings, kStyles, date1904);
    return ReadXlsxSheet(p, QStringLiteral("S"));
}

// All cells sit in row 1, so everything lands in the header and no data rows remain.
TEST(XlsxReader, CellKindsToText) {
    const SheetResult r = Read(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>内联</t></is></c><c r=\"D1\" t=\"s\"><v>2</v></c>"
        "<c r=\"E1\"><v>13800138000</v></c><c r=\"F1\" t=\"n\"><v>0.1</v></c>"
        "<c r=\"G1\" t=\"b\"><v>1</v></c><c r=\"H1\" t=\"b\"><v>0</v></c>"
        "<c r=\"I1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"J1\" t=\"str\"><f>A1</f><v>=1+1</v></c>"
        "<c r=\"K1\" s=\"1\"><v>45366</v></c><c r=\"L1\" s=\"2\"><v>45366.3541666667</v></c>"
        "<c r=\"M1\" s=\"3\"><v>0.75</v></c><c r=\"N1\" t=\"d\"><v>2024-03-15T08:30:00</v></c>"
        "<c r=\"O1\" s=\"99\"><v>7</v></c><c r=\"P1\"><f>2*3</f><v>6</v></c></row>");
    ASSERT_TRUE(r) << r.status.description().toStdString();
    // Worked values: 45366 under format 14 is 2024-03-15; its fraction .3541666667 × 24 = 8.5
    // hours gives 08:30; 0.75 of a day under format 20 is 18:00:00. Formula cells give their
    // cached value, and 13800138000 keeps every digit.
    EXPECT_EQ(r.sheet.header,
              QStringList({"IP地址", "MAC地址 ", "内联", "line\r", "13800138000", "0.1", "TRUE",
                           "FALSE", "#DIV/0!", "=1+1", "2024-03-15", "2024-03-15 08:30:00",
                           "18:00:00", "2024-03-15 08:30:00", "7", "6"}));
    EXPECT_TRUE(r.sheet.rows.isEmpty());
}

TEST(XlsxReader, Date1904Workbook) {
    // The 1904 system counts 1,462 days fewer, so 43904 + 1462 = 45366, the same date as K1 above.
    const SheetResult r = Read("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43904</v></c></row>", true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.sheet.header, QStringList({"2024-03-15"}));
}

TEST(XlsxReader, PlacesCellsByReferenceOrOrder) {
    // Rows and cells out of order, cells without a reference following their neighbour, rows
    // without a number following the previous row, empty and formatted-but-empty cells.
    const SheetResult r = Read(
        "<row r=\"3\"><c r=\"C3\"><v>33</v></c><c r=\"A3\"><v>31</v></c></row>"
        "<row r=\"1\"><c><v>1</v></c><c><v>2</v></c><c r=\"D1\"><v>4</v></c><c s=\"1\"/></row>"
        "<row><c r=\"B2\"><v>22</v></c><c t=\"inlineStr\"><is><t></t></is></c></row>"
        "<row r=\"6\"><c r=\"A6\" s=\"1\"/><c r=\"B6\" t=\"s\"/></row>"
        "<row r=\"5\"><c r=\"F5\"><v>beyond the header</v></c></row>");
    ASSERT_TRUE(r) << r.status.description().toStdString();
    // Row 1's unnumbered cells take A1 and B1, D1 makes the width 4, and the formatted empty cell
    // after it at E1 does not widen the header.
    EXPECT_EQ(r.sheet.header, QStringList({"1", "2", "", "4"}));
    ASSERT_EQ(r.sheet.rows.size(), 4);  // to row 5, the last holding a value
    // The unnumbered row follows row 1 in the markup, so it is row 2; its empty inline cell at C2
    // gives an empty string.
    EXPECT_EQ(r.sheet.rows[0], QStringList({"", "22", "", ""}));
    // Row 3 comes first in the markup but is placed by its number.
    EXPECT_EQ(r.sheet.rows[1], QStringList({"31", "", "33", ""}));
    EXPECT_EQ(r.sheet.rows[2], QStringList({"", "", "", ""}));
    // F5 lies past the four header columns and its text is dropped, leaving row 5 all empty, with
    // row 4 filled in empty before it.
    EXPECT_EQ(r.sheet.rows[3], QStringList({"", "", "", ""}));
}

TEST(XlsxReader, ListsSheetsInWorkbookOrder) {
    MapPartSource p = MinimalPackage(Worksheet(""));
    // The replacement declares only the relationships namespace and no sheet ids, points two
    // sheets at rId1, and points one at rId9, which the relationships part lacks.
    p.parts[QStringLiteral("xl/workbook.xml")] =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"乙\" r:id=\"rId1\"/><sheet name=\"Sheet 1\" r:id=\"rId9\"/>"
        "<sheet name=\"甲\" r:id=\"rId1\"/></sheets></workbook>";
    const WorkbookResult names = ListXlsxSheets(p);
    ASSERT_TRUE(names);
    // Listing does not fail on the dangling rId9; only reading that sheet does.
    EXPECT_EQ(names.sheetNames, QStringList({"乙", "Sheet 1", "甲"}));
    // A sheet whose relationship leads nowhere is damage; an unknown name is its own error.
    EXPECT_EQ(ReadXlsxSheet(p, QStringLiteral("Sheet 1")).status.number(), kBookErrDamaged);
    EXPECT_EQ(ReadXlsxSheet(p, QStringLiteral("丙")).status.number(), kBookErrNoSuchSheet);
}

TEST(XlsxReader, RefusesHostileOrBrokenParts) {
    QByteArray deep;
    // kMaxXmlDepth + 1 unclosed elements inside sheetData, itself two levels deep, so the depth
    // passes the limit before the input ends.
    for (int i = 0; i < kMaxXmlDepth + 1; ++i) deep += "<x>";
    // XFE is one column past XFD, the last of 16,384; rows 1048577 and 2000000 lie past 1,048,576;
    // the 20-digit index exceeds any 64-bit integer. The last case is well formed, but 1,048,576
    // rows by row 1's 5 columns is 5,242,880 cells, refused as too large rather than damaged.
    const struct {
        const char* what;
        QByteArray sheetData;
        int number;
    } cases[] = {
        {"shared string index beyond the table", "<row><c t=\"s\"><v>3</v></c></row>",
         kBookErrDamaged},
        {"huge shared string index", "<row><c t=\"s\"><v>99999999999999999999</v></c></row>",
         kBookErrDamaged},
        {"negative shared string index", "<row><c t=\"s\"><v>-1</v></c></row>", kBookErrDamaged},
        {"cell beyond the last column", "<row><c r=\"XFE1\"><v>1</v></c></row>", kBookErrDamaged},
        {"cell beyond the last row", "<row><c r=\"A1048577\"><v>1</v></c></row>", kBookErrDamaged},
        {"row number beyond the last row", "<row r=\"2000000\"><c><v>1</v></c></row>",
         kBookErrDamaged},
        {"malformed reference", "<row><c r=\"1A\"><v>1</v></c></row>", kBookErrDamaged},
        {"nesting beyond the limit", deep, kBookErrDamaged},
        {"unclosed element", "<row><c><v>1</v>", kBookErrDamaged},
        {"too many cells for memory",
         "<row r=\"1\">" + QByteArray("<c><v>1</v></c>").repeated(5) +
             "</row><row r=\"1048576\"><c><v>1</v></c></row>",
         kBookErrTooLarge},
    };
    // Every refusal must carry a description as well as its number.
    for (const auto& c : cases) {
        const SheetResult r = Read(c.sheetData);
        EXPECT_EQ(r.status.number(), c.number)
            << c.what << ": " << r.status.description().toStdString();
        EXPECT_FALSE(r.status.description().isEmpty()) << c.what;
    }
}

TEST(XlsxReader, CellTextBeyondWhatACellHoldsRefusesTheWorkbookNamingTheCell) {
    // The limit is 32,767 characters per cell, counted after decoding and by code point; a refusal
    // names the cell as row then column, C2 as row 2 column 3, and quotes 32767.
    const QByteArray a32767(32767, 'a');
    const QByteArray escapedA = QByteArray("_x0041_").repeated(32767);  // 32,767 "A"s
    const QByteArray emoji = "\xF0\x9F\x98\x80";                        // one code point
    // Each _x0041_ is 7 bytes, so 229,369 bytes of markup decode to exactly 32,767 characters and
    // pass; 32,767 four-byte emoji are 65,534 UTF-16 units yet pass, while 32,768 are refused at
    // A1, where an unnumbered first row puts its first cell.
    const struct {
        const char* what;
        QByteArray sheetData;
        QByteArray sharedString;
        const char* refusedAt;  // "" when the cell is read, in row 1
        qsizetype chars;        // UTF-16 units of the cell read
    } cases[] = {
        {"inline text at the limit",
         "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>" + a32767 + "</t></is></c></row>",
         {},
         "",
         32767},
        {"inline text one over",
         "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>" + a32767 + "a</t></is></c></row>",
         {},
         "第 2 行第 3 列",
         0},
        {"shared string one over", "<row r=\"7\"><c r=\"B7\" t=\"s\"><v>0</v></c></row>",
         a32767 + "a", "第 7 行第 2 列", 0},
        {"escapes that decode to the limit",
         "<row><c t=\"inlineStr\"><is><t>" + escapedA + "</t></is></c></row>",
         {},
         "",
         32767},
        {"formula text one over",
         "<row><c r=\"A3\" t=\"str\"><v>" + a32767 + "b</v></c></row>",
         {},
         "第 3 行第 1 列",
         0},
        {"surrogate pairs count once",
         "<row><c t=\"inlineStr\"><is><t>" + emoji.repeated(32767) + "</t></is></c></row>",
         {},
         "",
         2 * 32767},
        {"surrogate pairs one over",
         "<row><c t=\"inlineStr\"><is><t>" + emoji.repeated(32768) + "</t></is></c></row>",
         {},
         "第 1 行第 1 列",
         0},
    };
    for (const auto& c : cases) {
        // A one-entry shared-string table is built only for the case that needs it; otherwise no
        // shared strings part is added.
        const QByteArray sst =
            c.sharedString.isEmpty()
                ? QByteArray()
                : "<sst "
                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                      c.sharedString + "</t></si></sst>";
        MapPartSource p = MinimalPackage(Worksheet(c.sheetData), sst);
        const SheetResult r = ReadXlsxSheet(p, QStringLiteral("S"));
        if (*c.refusedAt == 0) {
            ASSERT_TRUE(r) << c.what << ": " << r.status.description().toStdString();
            ASSERT_FALSE(r.sheet.header.isEmpty()) << c.what;
            // The tested cell is the header's last entry; cells to its left, as A1 and B1 before
            // C1, are empty padding.
            EXPECT_EQ(r.sheet.header.last().size(), c.chars) << c.what;
        } else {
            EXPECT_EQ(r.status.number(), kBookErrTooLarge) << c.what;
            EXPECT_TRUE(r.status.description().contains(QString::fromUtf8(c.refusedAt)))
                << c.what << ": " << r.status.description().toStdString();
            EXPECT_TRUE(r.status.description().contains(QStringLiteral("32767"))) << c.what;
        }
    }
}

TEST(XlsxReader, RefusesMoreSheetsThanTheLimit) {
    MapPartSource p = MinimalPackage(Worksheet({}));
    QByteArray& workbook = p.parts[QStringLiteral("xl/workbook.xml")];
    // Adds kMaxWorkbookSheets nameless sheets after S, one more than the limit allows.
    workbook.replace("</sheets>",
                     QByteArray("<sheet/>").repeated(kMaxWorkbookSheets) + "</sheets>");
    const WorkbookResult listed = ListXlsxSheets(p);
    EXPECT_EQ(listed.status.number(), kBookErrTooLarge);
    // Refusal leaves no partial list.
    EXPECT_TRUE(listed.sheetNames.isEmpty());
    // Even the valid sheet S cannot be read once the workbook is over the limit.
    EXPECT_EQ(ReadXlsxSheet(p, QStringLiteral("S")).status.number(), kBookErrTooLarge);
}

TEST(XlsxReader, RefusesDtdAndEntities) {
    MapPartSource p = MinimalPackage(
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
        "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData>"
        "</worksheet>");
    // &b; would expand to three copies of a, 30 characters; the read must come back as damage
    // instead of that text.
    EXPECT_EQ(ReadXlsxSheet(p, QStringLiteral("S")).status.number(), kBookErrDamaged);
}

TEST(XlsxReader, ZipWithoutWorkbookIsNotAWorkbook) {
    MapPartSource p;
    p.parts[QStringLiteral("word/document.xml")] = "<document/>";
    // A package whose only part is not xl/workbook.xml reads as not a workbook rather than
    // damaged.
    EXPECT_EQ(ListXlsxSheets(p).status.number(), kBookErrNotAWorkbook);
}

// Writes a zip holding one stored entry of size bytes, then rewrites the sizes its central
// directory declares for it.
QByteArray StoredZip(const QTemporaryDir& dir, qint64 size, quint32 declaredSize) {
    const QString path = dir.filePath(QStringLiteral("t.zip"));
    // The same path is reused on each call, so the old file is removed and ZIP_TRUNCATE starts an
    // empty archive.
    QFile::remove(path);
    const QByteArray content(size, 'a');
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // With freep 0 the source borrows content without copying, so zip_close must run while content
    // is still alive.
    zip_source_t* s = zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t index = zip_file_add(z, "xl/workbook.xml", s, 0);
    // Stored, so the entry's bytes equal its real size and only the declared size differs after
    // the patch.
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    zip_close(z);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    // The central directory entry starts with PK\x01\x02, and offset 24 in it is the uncompressed
    // size; the local header and data stay as written.
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    // Little-endian: 0xF0000000 becomes the bytes 00 00 00 F0.
    for (int i = 0; i < 4; ++i) bytes[central + 24 + i] = char(declaredSize >> (8 * i));
    return bytes;
}

TEST(ZipPackage, RefusesPartsBeyondTheSizeLimit) {
    QTemporaryDir dir;
    BookStatus status;
    // A part claiming gigabytes is refused before anything is read.
    auto claimed = ZipPackage::OpenBytes(StoredZip(dir, 100, 0xF0000000u), &status);
    ASSERT_TRUE(claimed) << status.description().toStdString();
    PartResult r = claimed->Read(QStringLiteral("xl/workbook.xml"));
    EXPECT_EQ(r.status.number(), kBookErrTooLarge);
    EXPECT_TRUE(r.status.description().contains(QStringLiteral("上限")));
    EXPECT_TRUE(r.bytes.isEmpty());

    // The limit holds for an honest part too, and a part just within it is read.
    auto honest = ZipPackage::OpenBytes(StoredZip(dir, 2000, 2000), &status, 1999);
    ASSERT_TRUE(honest);
    EXPECT_EQ(honest->Read(QStringLiteral("xl/workbook.xml")).status.number(), kBookErrTooLarge);
    auto fits = ZipPackage::OpenBytes(StoredZip(dir, 2000, 2000), &status, 2000);
    ASSERT_TRUE(fits);
    // Lookup ignores case, and a part not in the archive reads as not found.
    EXPECT_EQ(fits->Read(QStringLiteral("XL/Workbook.xml")).bytes.size(), 2000);
    EXPECT_FALSE(fits->Read(QStringLiteral("xl/styles.xml")).found);
}

TEST(ZipPackage, PartsTogetherAreBoundedToo) {
    QTemporaryDir dir;
    BookStatus status;
    // Two reads of a 2,000-byte part: the second passes the package's 3,000 bytes.
    auto package = ZipPackage::OpenBytes(StoredZip(dir, 2000, 2000), &status, 2000, 3000);
    ASSERT_TRUE(package) << status.description().toStdString();
    EXPECT_EQ(package->Read(QStringLiteral("xl/workbook.xml")).bytes.size(), 2000);
    const PartResult second = package->Read(QStringLiteral("xl/workbook.xml"));
    EXPECT_EQ(second.status.number(), kBookErrTooLarge);
    EXPECT_TRUE(second.bytes.isEmpty());
}

TEST(ZipPackage, BrokenOrEmptyZips) {
    BookStatus status;
    // Bytes that start with the local header signature but hold no zip fail to open, leaving
    // damage in status.
    EXPECT_FALSE(ZipPackage::OpenBytes("PK\x03\x04 not really a zip", &status));
    EXPECT_EQ(status.number(), kBookErrDamaged);
    // libzip takes no bytes for an empty archive, which holds no workbook.
    auto empty = ZipPackage::OpenBytes(QByteArray(), &status);
    ASSERT_TRUE(empty);
    EXPECT_EQ(ListXlsxSheets(*empty).status.number(), kBookErrNotAWorkbook);
}

}  // namespace
}  // namespace zelvarin
