#include "cli/cli_compare.h"

#include "core/monitor/comparison.h"
#include "core/scan/scan_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

namespace zelvarin {

namespace {

const char kUsage[] =
    "usage: zelvarin-cli compare --scan FILE.ipm --db FILE [--no-ip-check] [--no-mac-check]";

void PrintLine(std::FILE* f, const QString& text) {
    std::fprintf(f, "%s\n", text.toUtf8().constData());
}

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
    if (!QFileInfo(path).isFile()) {
        error = path + QStringLiteral(": no such database file");
        return std::nullopt;
    }
    const QString connection = QStringLiteral("cli-compare-") + QUuid::createUuid().toString();
    std::optional<QVector<AddressPair>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select IP地址, MAC地址 from 备案表 ORDER BY ID"))) {
                rows.emplace();
                // A null reads as empty text, as in the filing list.
                while (query.next())
                    rows->append({query.value(0).toString(), query.value(1).toString()});
            } else {
                error = path + QStringLiteral(": ") + query.lastError().text();
            }
        } else {
            error = path + QStringLiteral(": ") + db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

}  // namespace

int RunCliCompare(const QStringList& args, std::FILE* out, std::FILE* err) {
    QString scanPath;
    QString dbPath;
    CompareChecks checks;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--scan") && i + 1 < args.size()) {
            scanPath = args.at(++i);
        } else if (a == QLatin1String("--db") && i + 1 < args.size()) {
            dbPath = args.at(++i);
        } else if (a == QLatin1String("--no-ip-check")) {
            checks.ipCheck = false;
        } else if (a == QLatin1String("--no-mac-check")) {
            checks.macCheck = false;
        } else {
            PrintLine(err, QStringLiteral("unknown argument: ") + a);
            PrintLine(err, QLatin1String(kUsage));
            return 2;
        }
    }
    if (scanPath.isEmpty() || dbPath.isEmpty()) {
        PrintLine(err, QLatin1String(kUsage));
        return 2;
    }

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
