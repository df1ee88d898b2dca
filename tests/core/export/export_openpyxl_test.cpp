/*
 * Writes a filing workbook and a scan workbook from the shared samples into a temporary folder. It
 * then runs an external Python check script on both, passing the row counts it should find, so the
 * files are judged by a reader other than this project's own. The test skips when python3 or
 * openpyxl is absent.
 */
#include "common/qt_gtest.h"
#include "core/export/filing_sheet.h"
#include "core/export/scan_sheet.h"
#include "export_samples.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

// The written files as another program reads them: fonts, borders, cell types, column widths
// and the page set-up (check_export.py, on the distribution's python3-openpyxl).
TEST(ExportCheckedByOpenpyxl, FilingAndScanSheets) {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    const QString filing = dir.filePath(QStringLiteral("filing.xlsx"));
    const QString scan = dir.filePath(QStringLiteral("scan.xlsx"));
    ASSERT_TRUE(WriteFilingSheet(SampleRecords(), filing));
    ASSERT_TRUE(WriteScanSheet(ScanHeaders(), SampleScanRows(), scan));

    QProcess check;
    // Merged channels put the script's error output into the failure message as well.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {QStringLiteral(ZELVARIN_CHECK_EXPORT), filing,
                         QString::number(SampleRecords().size()), scan,
                         QString::number(SampleScanRows().size())});
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString output = QString::fromUtf8(check.readAll());
    // Exit code 77 is taken to mean openpyxl is missing, so the test skips rather than fails.
    if (check.exitCode() == 77) GTEST_SKIP() << "python3-openpyxl is not installed";
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
}

}  // namespace
}  // namespace zelvarin
