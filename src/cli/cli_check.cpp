/*
 * Runs the check command: it reads one or more PREFIX FIRST LAST ranges and the options, makes
 * sure the filing table can be read, and scans the ranges one after another. It then loads only
 * the filing rows that the answered addresses can match, compares them, and adds IP conflicts.
 * Unless --no-record is given, it records the runs and the comparison and queues notifications.
 * Last it prints the findings and may write a report. RecordCheck's failures go to stderr only.
 * The exit code comes from the findings, or is 2 when parsing, scanning, loading or writing the
 * report fails.
 */
#include "cli/cli_check.h"

#include "cli/cli_compare.h"
#include "cli/cli_notify.h"
#include "cli/cli_scan.h"
#include "core/compat/kept_names.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_settings.h"
#include "core/notify/outbox_store.h"
#include "core/vendors/mac_vendors.h"

namespace zelvarin {

namespace {

// SQLite's result codes for a database that another connection holds.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

// Remembers what the check saw. Recording never changes what the check prints or its exit
// code: when it cannot be done the check says so on stderr and goes on.
// Each range is a run of its own; the comparison covers them all and goes with the last.
// With a settings file (notify), the incidents the runs open queue their notifications in the
// same transactions, and the outbox is delivered before the check ends.
void RecordCheck(const QString& db, const QVector<ScanRunRecord>& runs,
                 const QVector<AddressPair>& compared, const FullComparison& result,
                 CompareChecks checks, const std::optional<QString>& notifyConfig, std::FILE* err) {
    MemoryConnection conn;
    DbResult r = conn.openForRecording(db);
    if (r) {
        MemoryStore store = conn.store();
        // The writer lives in this optional for the whole block. The pointer given to
        // setOpenedIncidentsWriter therefore stays valid through every recordScan and recordCheck,
        // and through the delivery that follows.
        std::optional<OutboxWriter> outbox;
        if (notifyConfig) {
            const NotifySettings settings = ReadNotifySettings(*notifyConfig);
            outbox.emplace(settings.kinds, settings.channels());
            store.setOpenedIncidentsWriter(&*outbox);
        }
        // Every run but the last is recorded alone, and the loop stops at the first failure. With
        // three ranges, runs 0 and 1 go through recordScan and run 2 goes with the comparison
        // below. RunCliCheck always passes at least one run, so runs.last() has an element.
        for (qsizetype i = 0; r && i + 1 < runs.size(); ++i) r = store.recordScan(runs[i]);
        if (r) {
            const ScanRunRecord& last = runs.last();
            ComparisonRecord comparison;
            // The comparison takes the time and the sensor of the last run, because it is recorded
            // together with that run.
            comparison.at = last.at;
            comparison.findings = result.details;
            comparison.compared = compared;
            comparison.checks = checks;
            comparison.sensor = last.sensor;
            r = store.recordCheck(&last, &comparison);
        }
        // Delivery is tried whenever the connection opened, even when a recording step above
        // failed.
        if (notifyConfig) DeliverAfterCheck(store, *notifyConfig, err);
    }
    // Busy and locked results get the message that names a held database. Every other failure gets
    // the general one. Either way the check goes on.
    if (r) return;
    if (r.number() == kSqliteBusy || r.number() == kSqliteLocked)
        PrintLine(err, QStringLiteral("数据库被占用超过5秒，本次检查未记录：") + r.description());
    else
        PrintLine(err, QStringLiteral("本次检查未记录：") + r.description());
}

}  // namespace

// Validation comes in a fixed order: positionals, sensor, --db, format, then every range plan. Any
// usage error therefore returns before the database is touched or a packet is sent.
int RunCliCheck(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("check PREFIX FIRST LAST [PREFIX FIRST LAST...] --db FILE|URI "
                                  "[--method udp137|arp|netbios]\n       [--patient] "
                                  "[--no-ip-check] [--no-mac-check] [--report FILE [--format "
                                  "txt|html]]\n       [--json] [--no-record] [--sensor NAME] "
                                  "[--no-notify] [--config FILE]"),
                   QStringLiteral("Scans the ranges one after another, compares what answered "
                                  "with the filing table of the\ndatabase (opened read-only) and "
                                  "prints one finding per line; each scan's summary goes\nto "
                                  "stderr. Exit 0: no findings; 1: findings; 2: error."));
    AddScanOptions(cl);
    cl.addOption({QStringLiteral("db"),
                  QStringLiteral("The filing database: a file, or a postgresql:// URI."),
                  QStringLiteral("FILE")});
    AddCheckOptions(cl);
    cl.addOption({QStringLiteral("report"),
                  QStringLiteral("Also write the findings report (replaced when it exists)."),
                  QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("format"), QStringLiteral("The report's: html (default) or txt."),
                  QStringLiteral("FORMAT")});
    cl.addOption({QStringLiteral("json"), QStringLiteral("One JSON object per finding instead.")});
    cl.addOption({QStringLiteral("no-record"),
                  QStringLiteral("Record no sightings or incidents (the database is only read).")});
    cl.addOption({QStringLiteral("no-notify"),
                  QStringLiteral("Send no notifications for the incidents this check opens.")});
    AddConfigOption(cl);
    cl.addOption({QStringLiteral("sensor"),
                  QStringLiteral("The name recorded with runs and incidents (default: the host "
                                 "name)."),
                  QStringLiteral("NAME")});
    if (auto code = cl.parse(args, -1, out, err)) return *code;
    // Ranges come in threes. With seven positionals, 7 % 3 = 1, so mid(6) names the single stray
    // word in the message.
    const qsizetype given = cl.positional().size();
    if (given < 3) return cl.usageError(err, QStringLiteral("missing arguments"));
    if (given % 3 != 0)
        return cl.usageError(err, QStringLiteral("a range is PREFIX FIRST LAST: ") +
                                      cl.positional().mid(given - given % 3).join(u' '));
    // An explicit --sensor is trimmed, so "--sensor '  '" becomes empty and is refused. Without
    // the option, the local sensor name is used.
    const QString sensor = cl.isSet(QStringLiteral("sensor"))
                               ? cl.value(QStringLiteral("sensor")).trimmed()
                               : LocalSensorName();
    if (sensor.isEmpty()) return cl.usageError(err, QStringLiteral("--sensor needs a name"));

    const QString db = cl.value(QStringLiteral("db"));
    if (db.isEmpty()) return cl.usageError(err, QStringLiteral("--db is required"));
    // HTML is the default. An explicit --format is accepted only together with --report.
    const QString format = cl.isSet(QStringLiteral("format")) ? cl.value(QStringLiteral("format"))
                                                              : QStringLiteral("html");
    if (format != QLatin1String("txt") && format != QLatin1String("html"))
        return cl.usageError(err, QStringLiteral("--format must be txt or html"));
    if (cl.isSet(QStringLiteral("format")) && !cl.isSet(QStringLiteral("report")))
        return cl.usageError(err, QStringLiteral("--format belongs to --report"));
    QVector<ScanPlan> plans;
    // The plans are built from positions 0, 3, 6 and so on. One bad range ends the command with 2
    // before any range is scanned.
    for (int first = 0; first < given; first += 3) {
        const std::optional<ScanPlan> plan = ScanPlanFrom(cl, err, first);
        if (!plan) return 2;
        plans.append(*plan);
    }
    // Vendors are preloaded only for JSON output.
    if (cl.isSet(QStringLiteral("json"))) PreloadMacVendors();

    // The register first: a check against a database that is not there scans nothing.
    QString error;
    if (!FilingTableReadable(db, error)) {
        PrintLine(err, error);
        return 2;
    }
    QVector<AddressPair> rows;
    QVector<ScanRow> scanRows;
    QVector<ScanRunRecord> runs;
    // Each answered row goes two ways: into rows, as IP and MAC column text, for the comparison
    // across all ranges, and into rangeRows for this range's run record.
    for (const ScanPlan& plan : plans) {
        const QDateTime startedAt = QDateTime::currentDateTime();
        QVector<ScanRow> rangeRows;
        const ScanOutcome outcome = RunCommandLineScan(
            plan, cl.isSet(QStringLiteral("patient")), false,
            [&](const ScanRow& row) {
                rows.append({row.ip, MacColumnText(row)});
                rangeRows.append(row);
            },
            err);
        // A range whose socket cannot start aborts the whole check. Ranges scanned before it are
        // neither compared nor recorded.
        if (!outcome.started) {
            PrintLine(err, kept::kSocketStartFailure);
            return 2;
        }
        PrintLine(err, outcome.summary);
        // The rows are copied into scanRows before rangeRows is moved into the run record. The
        // later conflict pass needs their otherMacs.
        scanRows += rangeRows;
        runs.append(RunRecordFrom(plan, startedAt, std::move(rangeRows), false, sensor));
        runs.last().arpSource = outcome.arp.source;
    }
    // The filing rows are loaded once, after all ranges, for every answered address together.
    const auto filing = LoadFilingRows(db, rows, error);
    if (!filing) {
        PrintLine(err, error);
        return 2;
    }
    FullComparison result = CompareAll(rows, FilingLookup(*filing), ChecksFrom(cl));
    // IP conflicts are added after the filing comparison, once for every scanned row of every
    // range.
    for (const ScanRow& row : scanRows) AddIpConflict(result, row.ip, row.mac, row.otherMacs);
    // Recording happens before printing. Its failures never change the output or the exit code.
    if (!cl.isSet(QStringLiteral("no-record")))
        RecordCheck(
            db, runs, rows, result, ChecksFrom(cl),
            cl.isSet(QStringLiteral("no-notify")) ? std::nullopt : std::optional(ConfigPath(cl)),
            err);
    PrintFindings(result, cl.isSet(QStringLiteral("json")), out);
    // The report is written after the findings are printed. A write failure still makes the exit
    // code 2, although the findings are already on out.
    if (cl.isSet(QStringLiteral("report"))) {
        const QString path = cl.value(QStringLiteral("report"));
        error = WriteFindingsReport(result.findings, format == QLatin1String("html"), path,
                                    QDateTime::currentDateTime());
        if (!error.isEmpty()) {
            PrintLine(err, path + QStringLiteral(": ") + error);
            return 2;
        }
    }
    return result.findings.isEmpty() ? 0 : 1;
}

}  // namespace zelvarin
