/*
 * Checks ListSheets and ReadSheet against the same workbook saved as .xls and .xlsx, and against
 * files that are missing, not workbooks, or cut short, each with its own error number. The .xls
 * runs differ from .xlsx only where FreeXL reads cells differently, and those cells are patched
 * into the expected rows. ReadXlsDeclaredSize is checked on the fixture and on compound files
 * built by the hostile-workbook helpers, including a looping allocation chain and truncation. A
 * workbook declaring more cells than kMaxBookCells must be refused by both entry points.
 */
#include "core/import/workbook_reader.h"
#include "common/qt_gtest.h"
#include "core/filing/filing_schema.h"
#include "core/import/sheet_grid.h"
#include "core/import/xls_declared_cells.h"

#include "common/hostile_workbooks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

// Prefixes the fixture directory held in the ZELVARIN_WORKBOOK_FIXTURES string literal.
QString Fixture(const char* name) {
    return QStringLiteral(ZELVARIN_WORKBOOK_FIXTURES "/") + QString::fromUtf8(name);
}

// The 备案表 sheet of fixtures/source/workbook.fods as text. Row 3 is empty; rows 6 and 7
// hold formatted but empty cells and do not count.
QVector<QStringList> ExpectedFilingRows() {
    // Every row carries all 17 header columns with empty cells as empty strings, so rows compare
    // whole; the blank row stays because rows after it hold values.
    return {
        {"1", "192.168.0.12", "00-0a-e4-20-53-57", "301室", "财务处", "张三", "12", "PC-ZHANG",
         "WORKGROUP", "Windows 7", "360杀毒 5.0", "无", "TRUE", "办公", "李四", "13800138000",
         "第一行\n第二行"},
        {"2", "192.168.0.13", "00:1a:2b:3c:4d:5e", "", "信息中心", "", "", "", "", "", "", "", "否",
         "", "王五", "010-6275 1234", "2024-03-15"},
        QStringList(17, QString()),
        {"3", "192.168.0.14", "", "101.5", "后勤", "", "", "", "", "", "", "", "FALSE", "=1+1", "6",
         "0.1", "2024-03-15 08:30:00"},
    };
}

// Parameterised by fixture file name, so each test below runs once per format.
class Fixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(Fixtures, ListsSheetsAsTheWorkbookHasThem) {
    const WorkbookResult r = ListSheets(Fixture(GetParam()));
    ASSERT_TRUE(r) << r.status.description().toStdString();
    // Names come in the workbook's own order, the empty sheet included.
    EXPECT_EQ(r.sheetNames, QStringList({"备案表", "十六列", "空表"}));
}

TEST_P(Fixtures, ReadsTheFilingSheet) {
    const SheetResult r = ReadSheet(Fixture(GetParam()), QStringLiteral("备案表"));
    ASSERT_TRUE(r) << r.status.description().toStdString();
    // The first row becomes the header, and FitsFilingTable must accept it for the filing import.
    EXPECT_EQ(r.sheet.header, FilingColumns());
    EXPECT_TRUE(FitsFilingTable(r.sheet.header));
    QVector<QStringList> expected = ExpectedFilingRows();
    if (QString::fromUtf8(GetParam()).endsWith(u".xls")) {
        // FreeXL hands booleans over as 1 and 0 and reads no formula results.
        expected[0][12] = "1";
        expected[3][12] = "0";
        expected[3][14] = "";
    }
    // Sizes are checked first, so the loop below never indexes past the rows read.
    ASSERT_EQ(r.sheet.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r.sheet.rows[i], expected[i]) << "row " << i;
}

TEST_P(Fixtures, SixteenColumnsAndEmptySheets) {
    const SheetResult sixteen = ReadSheet(Fixture(GetParam()), QStringLiteral("十六列"));
    ASSERT_TRUE(sixteen);
    // One column short of the filing header, which FitsFilingTable refuses.
    EXPECT_EQ(sixteen.sheet.header, FilingColumns().mid(0, 16));
    EXPECT_FALSE(FitsFilingTable(sixteen.sheet.header));
    ASSERT_EQ(sixteen.sheet.rows.size(), 1);
    // The MAC address is kept in upper case as written; text passes through without normalising.
    EXPECT_EQ(sixteen.sheet.rows[0].mid(0, 3),
              QStringList({"1", "192.168.0.20", "00-0A-E4-20-53-58"}));

    const SheetResult empty = ReadSheet(Fixture(GetParam()), QStringLiteral("空表"));
    ASSERT_TRUE(empty);
    // A sheet with no cells reads successfully with an empty header and no rows rather than as an
    // error.
    EXPECT_TRUE(empty.sheet.header.isEmpty());
    EXPECT_TRUE(empty.sheet.rows.isEmpty());

    // A name the workbook lacks is its own error, not damage.
    EXPECT_EQ(ReadSheet(Fixture(GetParam()), QStringLiteral("Sheet1")).status.number(),
              kBookErrNoSuchSheet);
}

INSTANTIATE_TEST_SUITE_P(LibreOfficeWritten, Fixtures,
                         ::testing::Values("workbook.xls", "workbook.xlsx"));

TEST(WorkbookReader, FilesThatAreNoWorkbook) {
    QTemporaryDir dir;
    // Writes bytes under name in the temporary directory and returns the full path for the case
    // table.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QFile xlsx(Fixture("workbook.xlsx"));
    xlsx.open(QIODevice::ReadOnly);
    const QByteArray whole = xlsx.readAll();
    QFile xls(Fixture("workbook.xls"));
    xls.open(QIODevice::ReadOnly);
    const QByteArray xlsBytes = xls.readAll();

    // The extension does not decide the outcome: an empty .xls and a comma-separated text named
    // .xlsx are both not workbooks, a missing path and a directory cannot be opened, and half the
    // .xlsx or the first 600 bytes of the .xls count as damage.
    const struct {
        QString path;
        int number;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.xls")), kBookErrCannotOpen},
        {dir.path(), kBookErrCannotOpen},
        {write("empty.xls", {}), kBookErrNotAWorkbook},
        {write("text.xlsx", "IP地址,MAC地址\r\n1,2\r\n"), kBookErrNotAWorkbook},
        {write("cut.xlsx", whole.left(whole.size() / 2)), kBookErrDamaged},
        {write("cut.xls", xlsBytes.left(600)), kBookErrDamaged},
    };
    // Both entry points must report the same number for each file, and listing must also give a
    // description.
    for (const auto& c : cases) {
        const WorkbookResult names = ListSheets(c.path);
        EXPECT_EQ(names.status.number(), c.number)
            << c.path.toStdString() << ": " << names.status.description().toStdString();
        EXPECT_FALSE(names.status.description().isEmpty());
        const SheetResult sheet = ReadSheet(c.path, QStringLiteral("备案表"));
        EXPECT_EQ(sheet.status.number(), c.number) << c.path.toStdString();
    }
}

TEST(XlsDeclaredSize, SheetsAndCellsFromTheFilesOwnRecords) {
    QFile real(Fixture("workbook.xls"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const XlsDeclaredSize fixture = ReadXlsDeclaredSize(real.readAll(), real.fileName());
    ASSERT_TRUE(fixture.status) << fixture.status.description().toStdString();
    EXPECT_EQ(fixture.sheets, 3);
    EXPECT_GT(fixture.cells, 0);

    // Three sheets of 100 rows by 10 columns declare 3 × 100 × 10 = 3,000 cells.
    const QByteArray made = testing::CompoundFile(testing::BiffWorkbook(3, 100, 10));
    const XlsDeclaredSize size = ReadXlsDeclaredSize(made, QStringLiteral("made.xls"));
    ASSERT_TRUE(size.status) << size.status.description().toStdString();
    EXPECT_EQ(size.sheets, 3);
    EXPECT_EQ(size.cells, 3000);

    // A loop in the allocation table, and a file cut short, end as damage.
    QByteArray loop = made;
    testing::PutU32(loop, 512 + 4 * 9, 2);  // the stream's last sector leads back to its first
    // Keeps 512 × 3 + 100 = 1,636 bytes, and made.left(512) below keeps only 512; each must read
    // as damage, not as a smaller workbook.
    QByteArray cut = made.left(512 * 3 + 100);
    for (const QByteArray& bad : {loop, cut, made.left(512)}) {
        EXPECT_EQ(ReadXlsDeclaredSize(bad, QStringLiteral("bad.xls")).status.number(),
                  kBookErrDamaged);
    }
}

TEST(WorkbookReader, XlsDeclaringMoreCellsThanTheLimitIsRefusedBeforeFreeXl) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two sheets of 65,536 x 256: within a BIFF8 sheet's size, past the limit together.
    f.write(testing::CompoundFile(testing::BiffWorkbook(2, 65536, 256)));
    f.close();
    // 2 × 65,536 × 256 = 33,554,432 cells; this keeps the test meaningful, since under a higher
    // limit the file would be read instead of refused.
    EXPECT_GT(2LL * 65536 * 256, kMaxBookCells);
    // Listing refuses too, so the size check comes before sheets are even named.
    EXPECT_EQ(ListSheets(path).status.number(), kBookErrTooLarge);
    EXPECT_EQ(ReadSheet(path, QStringLiteral("S1")).status.number(), kBookErrTooLarge);
}

}  // namespace
}  // namespace zelvarin
