/*
 * Implements the export and import commands over a filing database. Export takes --db and --output
 * and maps the three ExportResult states of ExportFilingTable to exits 0, 1 and 2. Import checks
 * its options first. It then lists the workbook's sheets, picks one and reads it, refusing a sheet
 * whose header does not have the filing column count. Finally it hands the converted rows and an
 * import plan to FileRowsInto, whose code becomes the exit code. Every failure along the way
 * prints its reason on err and returns 2.
 */
#include "cli/cli_workbook.h"

#include "cli/command_line.h"
#include "cli/import_options.h"
#include "core/export/filing_sheet.h"
#include "core/filing/database.h"
#include "core/import/workbook_reader.h"
#include "core/import/workbook_row_import.h"

namespace zelvarin {

namespace {

// Shared by both commands so that --db reads and is described alike; it takes a value named FILE.
QCommandLineOption DbOption() {
    return {QStringLiteral("db"),
            QStringLiteral("The filing database: a file, or a postgresql:// URI."),
            QStringLiteral("FILE")};
}

// Every workbook read failure ends the command the same way: the number and description on one
// line, then exit 2.
int BookError(const BookStatus& status, std::FILE* err) {
    PrintLine(err, QStringLiteral("错误：%1 %2").arg(status.number()).arg(status.description()));
    return 2;
}

// The sheet to read: the named one, or the workbook's first. Empty with a message on err.
QString ChooseSheet(const QStringList& sheets, const QString& wanted, std::FILE* err) {
    // An empty wanted name picks the first sheet, and a given name must match exactly. With sheets
    // A and B and wanted C, the message lists “A”、“B” and the result is empty.
    if (wanted.isEmpty() && !sheets.isEmpty()) return sheets.first();
    if (!wanted.isEmpty() && sheets.contains(wanted)) return wanted;
    QStringList quoted;
    for (const QString& s : sheets) quoted << QStringLiteral("“%1”").arg(s);
    PrintLine(err, wanted.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                                    : QStringLiteral("工作簿中没有名为“%1”的工作表；它的工作表：%2")
                                          .arg(wanted, quoted.join(QStringLiteral("、"))));
    return QString();
}

}  // namespace

int RunCliExport(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("export --db FILE --output FILE.xlsx"),
                   QStringLiteral("Writes the filing table of a database as a workbook: the "
                                  "seventeen columns in stored\norder, names in row 1, as the "
                                  "window's 导出EXCEL does; an existing file is replaced.\nExit "
                                  "0: written; 1: the table is empty (没有记录！, no file); 2: "
                                  "an error,\na missing database included."));
    cl.addOption(DbOption());
    cl.addOption({QStringLiteral("output"), QStringLiteral("The workbook to write (.xlsx)."),
                  QStringLiteral("FILE")});
    // No positional arguments are accepted, so any stray word is reported as an unexpected
    // argument.
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    const QString db = cl.value(QStringLiteral("db"));
    const QString output = cl.value(QStringLiteral("output"));
    if (db.isEmpty() || output.isEmpty())
        return cl.usageError(err, QStringLiteral("--db and --output are required"));

    const ExportResult r = ExportFilingTable(db, output);
    // Only Failed falls through to the shared error line below; the other two states return here.
    switch (r.status) {
        case ExportResult::Status::Done:
            PrintLine(out, r.path);
            return 0;
        case ExportResult::Status::NoRecords:
            PrintLine(err, NoRecordsMessage());
            return 1;
        case ExportResult::Status::Failed:
            break;
    }
    PrintLine(err, QStringLiteral("错误：%1 %2").arg(r.number).arg(r.description));
    return 2;
}

int RunCliImport(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("import --db FILE --workbook FILE.xls|FILE.xlsx [--sheet NAME] "
                                  "[--key ip|mac] [--on-duplicate overwrite|skip]"),
                   QStringLiteral("Files the rows of a workbook sheet in the filing layout "
                                  "(17 columns: the ID, then the\nsixteen stored columns) into "
                                  "the filing table of a database (created when missing).\nEvery "
                                  "row holding any value is filed; the ID column is never "
                                  "written. A row whose key\nis filed already overwrites the "
                                  "first such record (default) or is skipped.\nExit 0, or 2 on "
                                  "an error."));
    cl.addOption(DbOption());
    cl.addOption({QStringLiteral("workbook"), QStringLiteral("The workbook (.xls or .xlsx)."),
                  QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("sheet"),
                  QStringLiteral("The sheet to file (default: the first)."),
                  QStringLiteral("NAME")});
    AddImportOptions(cl);
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    const QString db = cl.value(QStringLiteral("db"));
    const QString workbook = cl.value(QStringLiteral("workbook"));
    if (db.isEmpty() || workbook.isEmpty())
        return cl.usageError(err, QStringLiteral("--db and --workbook are required"));
    // Options are checked before the workbook is opened, so a bad --key fails without reading any
    // file.
    const std::optional<ImportChoices> choices = ImportChoicesFrom(cl, err);
    if (!choices) return 2;

    const WorkbookResult book = ListSheets(workbook);
    if (!book) return BookError(book.status, err);
    const QString sheetName = ChooseSheet(book.sheetNames, cl.value(QStringLiteral("sheet")), err);
    // ChooseSheet has already printed why; only the exit code remains.
    if (sheetName.isEmpty()) return 2;
    const SheetResult sheet = ReadSheet(workbook, sheetName);
    if (!sheet) return BookError(sheet.status, err);
    // The layout check runs before any database work, so a sheet of the wrong width never touches
    // the database.
    if (!FitsFilingTable(sheet.sheet.header)) {
        PrintLine(err, WorkbookLayoutRefusalText());
        PrintLine(err, QStringLiteral("工作表“%1”有 %2 列，须为 %3 列")
                           .arg(sheetName)
                           .arg(sheet.sheet.header.size())
                           .arg(kFilingColumnCount));
        return 2;
    }

    const QVector<ImportRow> rows = WorkbookImportRows(sheet.sheet);
    // The plan gets the count of all data rows in the sheet, taken from sheet.sheet.rows rather
    // than from rows.
    return FileRowsInto(
        db, rows,
        WorkbookImportPlan(choices->key, choices->onDuplicate, int(sheet.sheet.rows.size())), out,
        err);
}

}  // namespace zelvarin
