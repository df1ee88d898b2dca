/*
 * Writes the filing records as a one-sheet workbook: a header row of the filing column names, one
 * row per record, columns sized to their widest text, and an A3 landscape page setup. ExportFiling
 * reads the rows first and answers NoRecords for an empty table before any file is made. It writes
 * either to the given path or to a new temporary file, and removes that file when writing fails.
 * Checked calls report through the WorkbookFile, whose Finish gives the ExportResult.
 */
#include "core/export/filing_sheet.h"

#include "core/export/column_width.h"
#include "core/export/export_file.h"
#include "core/export/filing_rows.h"
#include "core/export/workbook_file.h"
#include "core/filing/filing_schema.h"

#include <QFile>

#include <algorithm>

namespace zelvarin {

namespace {

// Only integer and double variants count, so an ID stored as text is written as text.
bool IsNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// Widest display text of each column, header included.
QVector<int> ContentWidths(const QVector<QVariantList>& records) {
    // Widths start at the header name's width; nulls, and columns beyond a short record's end, do
    // not widen them.
    QVector<int> widths(kFilingColumnCount, 0);
    for (int c = 0; c < kFilingColumnCount; ++c) widths[c] = DisplayWidth(FilingColumns()[c]);
    for (const QVariantList& record : records)
        for (int c = 0; c < kFilingColumnCount && c < record.size(); ++c)
            if (!record[c].isNull())
                widths[c] = std::max(widths[c], DisplayWidth(record[c].toString()));
    return widths;
}

void SetUpPage(lxw_worksheet* sheet, WorkbookFile* book) {
    worksheet_set_paper(sheet, 8);  // A3
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);  // one page wide, as many tall as it takes
    // &C centres the footer; &P and &N are the page number and the page count.
    book->Check(worksheet_set_footer(sheet, "&C第 &P 页，共 &N 页"), QStringLiteral("页脚"));
    book->Check(worksheet_repeat_rows(sheet, 0, 0), QStringLiteral("打印标题行"));
}

}  // namespace

QString FilingSheetName() {
    return QStringLiteral("Sheet1");
}

ExportResult WriteFilingSheet(const QVector<QVariantList>& records, const QString& path,
                              const QString& permissionsOf) {
    WorkbookFile book(path);
    book.UsePermissionsOf(permissionsOf);
    lxw_worksheet* sheet = book.AddSheet(FilingSheetName());
    lxw_format* header = book.AddFormat();
    lxw_format* cell = book.AddFormat();
    // If the sheet or a format could not be made, the failure is returned through Finish before
    // any formatting or cell is written.
    if (!book.ok()) return book.Finish();
    format_set_font_name(header, "黑体");
    format_set_border(header, LXW_BORDER_THIN);
    format_set_border(cell, LXW_BORDER_THIN);

    for (int c = 0; c < kFilingColumnCount; ++c)
        book.WriteText(sheet, 0, c, FilingColumns()[c], header);
    // Row r of records goes to sheet row r + 1 below the header; the loop stops once the book
    // reports an error.
    for (int r = 0; r < records.size() && book.ok(); ++r) {
        const QVariantList& record = records[r];
        for (int c = 0; c < kFilingColumnCount; ++c) {
            // value() gives an invalid, null variant past a short record's end, so missing columns
            // become empty cells.
            const QVariant value = record.value(c);
            if (c == 0 && IsNumber(value))
                book.WriteNumber(sheet, r + 1, c, value.toDouble(), cell);
            else
                book.WriteText(sheet, r + 1, c, value.isNull() ? QString() : value.toString(),
                               cell);
        }
    }
    const QVector<int> widths = ContentWidths(records);
    for (int c = 0; c < kFilingColumnCount && book.ok(); ++c)
        book.Check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                        FittingColumnWidth(widths[c]), nullptr),
                   QStringLiteral("列宽"));
    if (book.ok()) SetUpPage(sheet, &book);
    return book.Finish();
}

namespace {

ExportResult ExportFiling(const QString& dbPath, const QString& outputPath, bool toTemp) {
    QVector<QVariantList> records;
    if (DbResult r = ReadFilingRows(dbPath, &records); !r)
        return ExportResult::Failure(r.number(), r.description());
    // The empty check comes before NewExportFile, so an empty table never leaves a temporary file.
    if (records.isEmpty()) return {ExportResult::Status::NoRecords, 0, NoRecordsMessage(), {}};
    QString path = outputPath;
    if (toTemp) {
        ExportResult made = NewExportFile(QStringLiteral("备案表"));
        if (!made) return made;
        path = made.path;
    }
    // The records are as private in the workbook as in the database.
    ExportResult written = WriteFilingSheet(records, path, dbPath);
    // A temporary file that never received the workbook is no use to anyone.
    if (!written && toTemp) QFile::remove(path);
    return written;
}

}  // namespace

ExportResult ExportFilingTable(const QString& dbPath, const QString& outputPath) {
    return ExportFiling(dbPath, outputPath, false);
}

ExportResult ExportFilingTableToTemp(const QString& dbPath) {
    return ExportFiling(dbPath, QString(), true);
}

}  // namespace zelvarin
