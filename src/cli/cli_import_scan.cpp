#include "cli/cli_import_scan.h"

#include "cli/command_line.h"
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
    cl.addOption(
        {QStringLiteral("db"), QStringLiteral("The filing database."), QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("key"), QStringLiteral("Match rows by ip (default) or mac."),
                  QStringLiteral("KEY")});
    cl.addOption({QStringLiteral("on-duplicate"),
                  QStringLiteral("overwrite (default) or skip a filed row."),
                  QStringLiteral("WHAT")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    const QString scanPath = cl.value(QStringLiteral("scan"));
    const QString dbPath = cl.value(QStringLiteral("db"));
    if (scanPath.isEmpty() || dbPath.isEmpty())
        return cl.usageError(err, QStringLiteral("--scan and --db are required"));

    MatchKey key = MatchKey::Ip;
    if (cl.isSet(QStringLiteral("key"))) {
        const QString k = cl.value(QStringLiteral("key"));
        if (k == QLatin1String("mac"))
            key = MatchKey::Mac;
        else if (k != QLatin1String("ip"))
            return cl.usageError(err, QStringLiteral("unknown key: ") + k);
    }
    DuplicateTreatment onDuplicate = DuplicateTreatment::Overwrite;
    if (cl.isSet(QStringLiteral("on-duplicate"))) {
        const QString d = cl.value(QStringLiteral("on-duplicate"));
        if (d == QLatin1String("skip"))
            onDuplicate = DuplicateTreatment::Skip;
        else if (d != QLatin1String("overwrite"))
            return cl.usageError(err, QStringLiteral("unknown duplicate treatment: ") + d);
    }

    const ScanFileContent scan = LoadScanFile(scanPath);
    if (!scan.ok()) {
        PrintLine(err, scan.error);
        return 2;
    }
    SetDatabaseFile(dbPath);
    const ImportOutcome outcome = ImportIntoFilingTable(
        ScanImportRows(scan.rows), ScanImportPlan(key, onDuplicate, int(scan.rows.size())));
    if (!outcome.error.ok()) {
        PrintLine(err, dbPath + QStringLiteral(": ") + outcome.error.description());
        if (outcome.imported > 0)
            PrintLine(err, QStringLiteral("%1 rows were filed before the error and stay filed.")
                               .arg(outcome.imported));
        return 2;
    }
    PrintLine(out, ImportSummaryText(outcome.imported));
    std::fflush(out);
    return 0;
}

}  // namespace zelvarin
