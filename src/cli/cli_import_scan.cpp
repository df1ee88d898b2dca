/*
 * Implements import-scan: it checks that both paths are given, reads the key and duplicate
 * choices, loads the scan file, and hands its rows to FileRowsInto with a plan built from those
 * choices and the row count. FileRowsInto's result is the exit code.
 */
#include "cli/cli_import_scan.h"

#include "cli/command_line.h"
#include "cli/import_options.h"
#include "core/filing/database.h"
#include "core/import/scan_row_import.h"
#include "core/scan/scan_file.h"

namespace zelvarin {

int RunCliImportScan(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("import-scan --scan FILE.ipm --db FILE [--key ip|mac] "
                                  "[--on-duplicate overwrite|skip]"),
                   QStringLiteral("Files the rows of a scan file into the filing table of a "
                                  "database (created when\nmissing): IP, MAC, computer name and "
                                  "workgroup. A row whose key is filed already\noverwrites the "
                                  "first such record (default) or is skipped. Exit 0, or 2 on "
                                  "an error."));
    cl.addOption(
        {QStringLiteral("scan"), QStringLiteral("The scan file."), QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("db"),
                  QStringLiteral("The filing database: a file, or a postgresql:// URI."),
                  QStringLiteral("FILE")});
    AddImportOptions(cl);
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    const QString scanPath = cl.value(QStringLiteral("scan"));
    const QString dbPath = cl.value(QStringLiteral("db"));
    if (scanPath.isEmpty() || dbPath.isEmpty())
        return cl.usageError(err, QStringLiteral("--scan and --db are required"));

    // The choices are read before the scan file is loaded, so a bad --key or --on-duplicate fails
    // without reading any file.
    const std::optional<ImportChoices> choices = ImportChoicesFrom(cl, err);
    if (!choices) return 2;

    const ScanFileContent scan = LoadScanFile(scanPath);
    if (!scan.ok()) {
        PrintLine(err, scan.error);
        return 2;
    }
    // The row count passed to the plan is the scan's number of rows, narrowed to int.
    return FileRowsInto(dbPath, ScanImportRows(scan.rows),
                        ScanImportPlan(choices->key, choices->onDuplicate, int(scan.rows.size())),
                        out, err);
}

}  // namespace zelvarin
