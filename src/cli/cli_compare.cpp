/*
 * Implements compare and report, and provides the helpers that check shares with them. Scan rows
 * become IP and MAC pairs, and only the filing records that match those IPs or MACs are read
 * through a filing reader opened for reading. CompareAll then produces text findings and details
 * side by side. PrintFindings writes one line per finding, and WriteFindingsReport turns the
 * findings into a report table stamped with a single time. CompareInputs is the common front for
 * compare and report: it checks the two required paths, loads both inputs and compares them.
 */
#include "cli/cli_compare.h"

#include "cli/command_line.h"
#include "core/export/findings_report.h"
#include "core/export/json_lines.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_store.h"
#include "core/filing/located_engine.h"
#include "core/monitor/comparison.h"
#include "core/scan/scan_file.h"

#include <QDateTime>

#include <optional>

namespace zelvarin {

namespace {

// The scan file as the window's 载入 reads it.
std::optional<QVector<AddressPair>> LoadScanRows(const QString& path, QString& error) {
    const ScanFileContent content = LoadScanFile(path);
    if (!content.ok()) {
        error = content.error;
        return std::nullopt;
    }
    QVector<AddressPair> rows;
    rows.reserve(content.rows.size());
    // The MAC goes in as the text the MAC column shows, the same form check uses for live rows.
    for (const ScanRow& r : content.rows) rows.append({r.ip, MacColumnText(r)});
    return rows;
}

// The location goes through DisplayLocation, so a server URI is shown in its display form.
QString FilingError(const QString& path, const DbResult& r) {
    return DisplayLocation(path) + QStringLiteral(": ") + r.description();
}

}  // namespace

bool FilingTableReadable(const QString& path, QString& error) {
    // The reader is opened and closed again without reading a row. Only the result of opening
    // decides whether the table is readable.
    const auto reader = FilingReaderFor(path);
    const DbResult r = reader->open(DbAccess::Read);
    reader->close();
    if (!r) error = FilingError(path, r);
    return r.ok();
}

std::optional<QVector<AddressPair>> LoadFilingRows(const QString& path,
                                                   const QVector<AddressPair>& scanned,
                                                   QString& error) {
    // The IP and MAC lists are filled in parallel: index i of each comes from scanned row i.
    QStringList ips, macs;
    ips.reserve(scanned.size());
    macs.reserve(scanned.size());
    for (const AddressPair& row : scanned) {
        ips << row.ip;
        macs << row.mac;
    }
    const auto reader = FilingReaderFor(path);
    QVector<FilingRecord> records;
    // The lookup is narrowed to records matching these IPs or MACs, so an empty scan asks for no
    // addresses.
    if (const DbResult r = FilingStore(*reader).addressesMatching(ips, macs, records); !r) {
        error = FilingError(path, r);
        return std::nullopt;
    }
    return AddressPairsOf(records);
}

void AddCheckOptions(CommandLine& cl) {
    cl.addOption({QStringLiteral("no-ip-check"),
                  QStringLiteral("Skip the IP check (is the IP filed with this MAC?).")});
    cl.addOption({QStringLiteral("no-mac-check"),
                  QStringLiteral("Skip the MAC check (is the MAC filed with this IP?).")});
}

CompareChecks ChecksFrom(const CommandLine& cl) {
    CompareChecks checks;
    // Both checks are on by default, and each flag turns off only its own check.
    checks.ipCheck = !cl.isSet(QStringLiteral("no-ip-check"));
    checks.macCheck = !cl.isSet(QStringLiteral("no-mac-check"));
    return checks;
}

void PrintFindings(const FullComparison& result, bool json, std::FILE* out) {
    const QDateTime now = QDateTime::currentDateTime();
    // The loop runs over findings and reads details at the same index, so the two lists are
    // expected to have the same length. All JSON lines carry the one time taken above.
    for (qsizetype i = 0; i < result.findings.size(); ++i) {
        if (json)
            std::fprintf(out, "%s\n", FindingJson(result.details.at(i), now).constData());
        else
            PrintLine(out, result.findings.at(i));
    }
    // Flushed so that the findings reach out before the process writes its exit status or a later
    // stderr message.
    std::fflush(out);
}

namespace {

// The options compare and report share: the two inputs and the two checks.
void AddComparisonOptions(CommandLine& cl) {
    cl.addOption(
        {QStringLiteral("scan"), QStringLiteral("The scan file."), QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("db"),
                  QStringLiteral("The filing database: a file, or a postgresql:// URI."),
                  QStringLiteral("FILE")});
    AddCheckOptions(cl);
}

// Reads both inputs and compares them; std::nullopt after a usage error or a failure,
// with *exitCode set and the message on err.
std::optional<FullComparison> CompareInputs(const CommandLine& cl, std::FILE* err, int* exitCode) {
    *exitCode = 2;
    const QString scanPath = cl.value(QStringLiteral("scan"));
    const QString dbPath = cl.value(QStringLiteral("db"));
    if (scanPath.isEmpty() || dbPath.isEmpty()) {
        cl.usageError(err, QStringLiteral("--scan and --db are required"));
        return std::nullopt;
    }
    const CompareChecks checks = ChecksFrom(cl);

    QString error;
    const auto scanRows = LoadScanRows(scanPath, error);
    // The filing rows are loaded only when the scan file loaded. Otherwise the nullopt carries the
    // scan's error in error, so the single check below reports either failure.
    const auto filingRows = scanRows ? LoadFilingRows(dbPath, *scanRows, error) : std::nullopt;
    if (!filingRows) {
        PrintLine(err, error);
        return std::nullopt;
    }
    return CompareAll(*scanRows, FilingLookup(*filingRows), checks);
}

}  // namespace

int RunCliCompare(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(
        QStringLiteral(
            "compare --scan FILE.ipm --db FILE [--no-ip-check] [--no-mac-check] [--json]"),
        QStringLiteral("Compares a scan file with the filing table of a database (opened "
                       "read-only)\nand prints one finding per line. Exit 0: no findings; 1: "
                       "findings; 2: error."));
    AddComparisonOptions(cl);
    cl.addOption({QStringLiteral("json"), QStringLiteral("One JSON object per finding instead.")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    int exitCode = 2;
    const auto result = CompareInputs(cl, err, &exitCode);
    if (!result) return exitCode;
    PrintFindings(*result, cl.isSet(QStringLiteral("json")), out);
    return result->findings.isEmpty() ? 0 : 1;
}

int RunCliReport(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("report --scan FILE.ipm --db FILE --format txt|html --output "
                                  "FILE [--no-ip-check] [--no-mac-check]"),
                   QStringLiteral("Compares as compare does and writes the findings report, "
                                  "time stamp and finding per row,\nas the window saves its "
                                  "findings list. Exit 0: no findings; 1: findings; 2: error."));
    AddComparisonOptions(cl);
    cl.addOption(
        {QStringLiteral("format"), QStringLiteral("txt or html."), QStringLiteral("FORMAT")});
    cl.addOption({QStringLiteral("output"), QStringLiteral("The report file (replaced)."),
                  QStringLiteral("FILE")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    // Unlike check, report has no default format: a missing --format is empty and fails the
    // txt/html test.
    const QString format = cl.value(QStringLiteral("format"));
    const QString output = cl.value(QStringLiteral("output"));
    if (format != QLatin1String("txt") && format != QLatin1String("html"))
        return cl.usageError(err, QStringLiteral("--format must be txt or html"));
    if (output.isEmpty()) return cl.usageError(err, QStringLiteral("--output is required"));
    int exitCode = 2;
    const auto result = CompareInputs(cl, err, &exitCode);
    if (!result) return exitCode;
    const QString error = WriteFindingsReport(result->findings, format == QLatin1String("html"),
                                              output, QDateTime::currentDateTime());
    if (!error.isEmpty()) {
        PrintLine(err, output + QStringLiteral(": ") + error);
        return 2;
    }
    return result->findings.isEmpty() ? 0 : 1;
}

// Every row gets the same stamp. For example, three findings at one moment become three rows that
// all carry FindingStamp(at).
QString WriteFindingsReport(const QStringList& findings, bool html, const QString& path,
                            const QDateTime& at) {
    QVector<MonitorRow> rows;
    rows.reserve(findings.size());
    const QString stamp = FindingStamp(at);
    for (const QString& finding : findings) rows.append({stamp, finding});
    const ReportTable table = MonitorReportTable(rows);
    // The save function's text is returned as it is, so it is empty on success.
    return html ? SaveHtmlReport(path, table) : SaveTxtReport(path, table);
}

}  // namespace zelvarin
