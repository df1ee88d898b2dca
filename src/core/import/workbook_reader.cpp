/*
 * Chooses a reader by the file's leading bytes and passes the path on. The compound-file format
 * goes to the FreeXL-based reader by path, and the zip format to the package reader. When
 * detection fails, its status is returned unchanged.
 */
#include "core/import/workbook_reader.h"

#include "core/filing/filing_schema.h"
#include "core/import/xls_reader.h"
#include "core/import/xlsx_package.h"
#include "core/import/xlsx_reader.h"

#include <QFile>

namespace zelvarin {

namespace {

enum class Format { Xls, Xlsx };

// Tells the format by the first bytes: a zip package, or an OLE compound file holding BIFF.
BookStatus DetectFormat(const QString& path, Format* format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BookStatus::Error(kBookErrCannotOpen,
                                 QStringLiteral("无法打开“%1”：%2").arg(path, file.errorString()));
    // A file shorter than eight bytes matches neither signature and is reported as not a workbook.
    const QByteArray head = file.read(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        *format = Format::Xlsx;
        return {};
    }
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // Only the compound-file branch is checked against kMaxPartBytes here, before FreeXL is
        // given the file.
        if (file.size() > kMaxPartBytes)
            return BookStatus::Error(kBookErrTooLarge,
                                     QStringLiteral("工作簿“%1”超过 %2 字节的上限，不予读取")
                                         .arg(path)
                                         .arg(kMaxPartBytes));
        *format = Format::Xls;
        return {};
    }
    return BookStatus::Error(kBookErrNotAWorkbook,
                             QStringLiteral("“%1”不是 Excel 工作簿（.xls 或 .xlsx）").arg(path));
}

}  // namespace

WorkbookResult ListSheets(const QString& path) {
    WorkbookResult result;
    Format format;
    // The if-initializer stores the detection status in result, so the early return carries its
    // number and description.
    if (result.status = DetectFormat(path, &format); !result.status) return result;
    if (format == Format::Xls) return ListXlsSheets(path);
    // OpenFile is handed result.status to fill. When no package comes back, result is returned as
    // it stands.
    std::unique_ptr<ZipPackage> package = ZipPackage::OpenFile(path, &result.status);
    if (!package) return result;
    return ListXlsxSheets(*package);
}

SheetResult ReadSheet(const QString& path, const QString& sheetName) {
    SheetResult result;
    Format format;
    if (result.status = DetectFormat(path, &format); !result.status) return result;
    if (format == Format::Xls) return ReadXlsSheet(path, sheetName);
    std::unique_ptr<ZipPackage> package = ZipPackage::OpenFile(path, &result.status);
    if (!package) return result;
    return ReadXlsxSheet(*package, sheetName);
}

// Only the column count is compared. The header ends at its last non-empty name, so a sheet whose
// seventeenth header cell is empty comes back shorter and fails.
bool FitsFilingTable(const QStringList& header) {
    return header.size() == kFilingColumnCount;
}

}  // namespace zelvarin
