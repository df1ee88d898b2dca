#include "cli/cli_compare.h"

#include "cli/command_line.h"
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/monitor/comparison.h"
#include "core/scan/scan_file.h"

#include <QFile>

#include <optional>

namespace zelvarin {

namespace {

std::optional<QVector<AddressPair>> LoadScanRows(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    const ScanFileContent content = ReadScanFile(file.readAll());
    if (!content.ok()) {
        error = path + QStringLiteral(": ") + content.error;
        return std::nullopt;
    }
    QVector<AddressPair> rows;
    rows.reserve(content.rows.size());
    for (const ScanRow& r : content.rows) rows.append({r.ip, r.mac});
    return rows;
}

// The filing table's addresses in ID order, the order of a freshly filled filing list. The
// file is opened read-only: a shell command must never create or change a database.
std::optional<QVector<AddressPair>> LoadFilingRows(const QString& path, QString& error) {
    Recordset rs;
    if (const DbResult r = QueryReadOnly(path, AllRecordsById(), rs); !r) {
        error = path + QStringLiteral(": ") + r.description();
        return std::nullopt;
    }
    const int ip = rs.FieldIndex(QStringLiteral("IP地址"));
    const int mac = rs.FieldIndex(QStringLiteral("MAC地址"));
    QVector<AddressPair> rows;
    rows.reserve(rs.RecordCount());
    for (; !rs.Eof(); rs.MoveNext()) rows.append({rs.Value(ip), rs.Value(mac)});
    return rows;
}

}  // namespace

int RunCliCompare(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(
        QStringLiteral("compare --scan FILE.ipm --db FILE [--no-ip-check] [--no-mac-check]"),
        QStringLiteral("Compares a scan file with the filing table of a database (opened "
                       "read-only)\nand prints one finding per line. Exit 0: no findings; 1: "
                       "findings; 2: error."));
    cl.addOption(
        {QStringLiteral("scan"), QStringLiteral("The scan file."), QStringLiteral("FILE")});
    cl.addOption(
        {QStringLiteral("db"), QStringLiteral("The filing database."), QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("no-ip-check"),
                  QStringLiteral("Skip the IP check (is the IP filed with this MAC?).")});
    cl.addOption({QStringLiteral("no-mac-check"),
                  QStringLiteral("Skip the MAC check (is the MAC filed with this IP?).")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    const QString scanPath = cl.value(QStringLiteral("scan"));
    const QString dbPath = cl.value(QStringLiteral("db"));
    if (scanPath.isEmpty() || dbPath.isEmpty())
        return cl.usageError(err, QStringLiteral("--scan and --db are required"));
    CompareChecks checks;
    checks.ipCheck = !cl.isSet(QStringLiteral("no-ip-check"));
    checks.macCheck = !cl.isSet(QStringLiteral("no-mac-check"));

    QString error;
    const auto scanRows = LoadScanRows(scanPath, error);
    if (!scanRows) {
        PrintLine(err, error);
        return 2;
    }
    const auto filingRows = LoadFilingRows(dbPath, error);
    if (!filingRows) {
        PrintLine(err, error);
        return 2;
    }
    const FullComparison result = CompareAll(*scanRows, FilingLookup(*filingRows), checks);
    for (const QString& finding : result.findings) PrintLine(out, finding);
    std::fflush(out);
    return result.findings.isEmpty() ? 0 : 1;
}

}  // namespace zelvarin
