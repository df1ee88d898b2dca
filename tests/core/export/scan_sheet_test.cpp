/*
 * Writes scan results to an xlsx sheet named 扫描结果 and reads it back with the import reader to
 * check the exact cell text. Row texts are compared cell by cell, and an empty list must still
 * produce the header row.
 */
#include "core/export/scan_sheet.h"
#include "common/qt_gtest.h"
#include "core/import/workbook_reader.h"
#include "export_samples.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

TEST(ScanSheet, RowTextWithABlankThenFourTextCells) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.xlsx"));
    ASSERT_TRUE(WriteScanSheet(ScanHeaders(), SampleScanRows(), path));
    EXPECT_EQ(ListSheets(path).sheetNames, QStringList({"扫描结果"}));
    const SheetResult back = ReadSheet(path, QStringLiteral("扫描结果"));
    ASSERT_TRUE(back) << back.status.description().toStdString();
    EXPECT_EQ(back.sheet.header, ScanHeaders());
    // Number cells keep their trailing space. A silent row has a single space in column A and
    // empty cells after its message. "=A1" must come back as text, not as a formula result.
    const QVector<QStringList> expected = {
        {"1 ", "192.168.0.1", "00-0A-E4-20-53-57", "123", "WORKGROUP"},
        {" ", "192.168.0.2", "IP无响应", "", ""},  // a silent row: one blank in column A
        {"2 ", "192.168.0.3", "00-16-3E-00-00-01", "=A1", "工作组"},
    };
    EXPECT_EQ(back.sheet.rows, expected);
}

TEST(ScanSheet, EmptyListGivesTheHeaderOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.xlsx"));
    // An empty row list still writes the sheet and its header, so reading the sheet back succeeds.
    ASSERT_TRUE(WriteScanSheet(ScanHeaders(), {}, path));
    const SheetResult back = ReadSheet(path, QStringLiteral("扫描结果"));
    EXPECT_EQ(back.sheet.header, ScanHeaders());
    EXPECT_TRUE(back.sheet.rows.isEmpty());
}

}  // namespace
}  // namespace zelvarin
