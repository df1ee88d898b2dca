/*
 * Writes the scan list as a one-sheet workbook through WorkbookFile. A second function writes that
 * workbook into a new file in the temporary folder and removes the file again when the writing
 * fails.
 */
#include "core/export/scan_sheet.h"

#include "core/export/export_file.h"
#include "core/export/workbook_file.h"

#include <QFile>

namespace zelvarin {

namespace {

constexpr int kScanColumns = 5;

}  // namespace

ExportResult WriteScanSheet(const QStringList& headers, const QVector<ScanRow>& rows,
                            const QString& path) {
    WorkbookFile book(path);
    lxw_worksheet* sheet = book.AddSheet(QStringLiteral("扫描结果"));
    lxw_format* header = book.AddFormat();
    lxw_format* cell = book.AddFormat();
    // The formats are only set once both exist. On an earlier failure, Finish returns the first
    // error kept and leaves no workbook behind.
    if (!book.ok()) return book.Finish();
    format_set_bold(header);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_border(cell, LXW_BORDER_THIN);

    // headers.value gives an empty string past the end of the list, and WriteText turns that into
    // a bordered blank cell.
    for (int c = 0; c < kScanColumns; ++c) book.WriteText(sheet, 0, c, headers.value(c), header);
    for (int r = 0; r < rows.size() && book.ok(); ++r) {
        const ScanRow& row = rows[r];
        const QString texts[kScanColumns] = {row.number + u' ', row.ip, MacColumnText(row),
                                             row.computerName, row.workgroup};
        for (int c = 0; c < kScanColumns; ++c) book.WriteText(sheet, r + 1, c, texts[c], cell);
    }
    return book.Finish();
}

ExportResult ExportScanListToTemp(const QStringList& headers, const QVector<ScanRow>& rows) {
    ExportResult made = NewExportFile(QStringLiteral("扫描结果"));
    if (!made) return made;
    ExportResult written = WriteScanSheet(headers, rows, made.path);
    // Removes whatever stands at made.path, so a failed export leaves no file under that name.
    if (!written) QFile::remove(made.path);
    return written;
}

}  // namespace zelvarin
