/*
 * Provides the scan subcommand and the pieces check shares with it: the scan options, turning
 * PREFIX FIRST LAST into a ScanPlan, and running a walk on the calling thread. RunCliScan parses,
 * builds the plan, then runs the walk with a callback that prints each row as it arrives and keeps
 * it. It then prints the summary and can save the kept rows as a scan file. CallbackSink adapts
 * that callback to the ScanSink the walk writes to.
 */
#include "cli/cli_scan.h"

#include "core/compat/kept_names.h"
#include "core/export/json_lines.h"
#include "core/memory/memory_store.h"
#include "core/scan/probe.h"
#include "core/scan/range_check.h"
#include "core/scan/raw_access.h"
#include "core/scan/scan_file.h"
#include "core/vendors/mac_vendors.h"

namespace zelvarin {

namespace {

// Passes rows to the callback and drops address and progress updates.
class CallbackSink : public ScanSink {
  public:
    explicit CallbackSink(const std::function<void(const ScanRow&)>& onRow) : onRow_(onRow) {}
    void currentAddress(const QString&) override {}
    void progress(int) override {}
    void row(const ScanRow& row) override { onRow_(row); }

  private:
    // A reference, so the sink must not outlive the function it was built from; RunCommandLineScan
    // keeps both in scope for the whole walk.
    const std::function<void(const ScanRow&)>& onRow_;
};

}  // namespace

void AddScanOptions(CommandLine& cl) {
    cl.addOption({QStringLiteral("method"), QStringLiteral("udp137 (default), arp or netbios."),
                  QStringLiteral("METHOD")});
    cl.addOption(
        {QStringLiteral("patient"),
         QStringLiteral("UDP 137 only: ask every address ahead and wait for slow hosts.")});
}

std::optional<ScanPlan> ScanPlanFrom(const CommandLine& cl, std::FILE* err, int first) {
    ScanPlan plan;
    if (cl.isSet(QStringLiteral("method"))) {
        const QString m = cl.value(QStringLiteral("method"));
        const std::optional<ScanMethod> method = ScanMethodFromName(m);
        if (!method) {
            cl.usageError(err, QStringLiteral("unknown method: ") + m);
            return std::nullopt;
        }
        plan.method = *method;
    }
    // Tested after --method is applied, so it is compared with the method the plan will use, the
    // default included.
    if (cl.isSet(QStringLiteral("patient")) && plan.method != ScanMethod::Udp137) {
        cl.usageError(err, QStringLiteral("--patient goes with --method udp137 only"));
        return std::nullopt;
    }
    plan.sayDuration = cl.isSet(QStringLiteral("patient"));

    // PREFIX is the range's first three fields as typed.
    const QStringList positional = cl.positional().mid(first);
    const RangeCheck range =
        CheckRange(RangeFieldsFrom(positional.at(0), positional.at(1), positional.at(2)));
    if (!range.ok) {
        PrintLine(err, range.message);
        return std::nullopt;
    }
    plan.prefix = range.prefix;
    plan.first = range.first;
    plan.last = range.last;
    return plan;
}

ScanOutcome RunCommandLineScan(const ScanPlan& plan, bool patient, bool showSilent,
                               const std::function<void(const ScanRow&)>& onRow, std::FILE* err) {
    // Its reason and its mend on one line: stderr is read line by line.
    const auto say = [err](const QString& text) {
        // Removes CR LF pairs so a two-line reason and remedy print as one line; returns whether
        // anything was printed.
        if (!text.isEmpty()) PrintLine(err, QString(text).remove(QStringLiteral("\r\n")));
        return !text.isEmpty();
    };
    // For ARP, raw access is checked before the walk; if that already printed a fallback reason,
    // told keeps the post-walk reason from printing a second one.
    const bool told =
        plan.method == ScanMethod::Arp && say(ArpFallbackText(CheckRawAccess(NetrawService::Arp)));
    ScanControl control;
    control.showSilent = showSilent;
    ProbeOptions options;
    // The probe watches the control's abort flag, so the walk and probe share one stop signal.
    options.abort = &control.abort;
    options.patientUdp137 = patient;
    const auto probe = MakeProbe(plan.method, options);
    CallbackSink sink(onRow);
    const ScanOutcome outcome = RunScanWalk(plan, *probe, sink, control);
    if (!told) say(ArpFallbackText(outcome.arp.fallback));
    return outcome;
}

int RunCliScan(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(
        QStringLiteral("scan PREFIX FIRST LAST [--method udp137|arp|netbios] [--patient] "
                       "[--show-silent] [--output FILE.ipm] [--json]"),
        QStringLiteral("Scans PREFIX.FIRST to PREFIX.LAST (PREFIX: the first three fields "
                       "as typed, e.g. 10.77.0)\nand prints one scan-file line per row "
                       "(UTF-8); the summary goes to stderr."));
    AddScanOptions(cl);
    cl.addOption({QStringLiteral("show-silent"),
                  QStringLiteral("Also list the addresses that stay silent.")});
    cl.addOption({QStringLiteral("output"),
                  QStringLiteral("Also write the rows as a scan file (code page 936, CR LF)."),
                  QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("json"), QStringLiteral("One JSON object per row instead.")});
    if (auto code = cl.parse(args, 3, out, err)) return *code;
    std::optional<ScanPlan> plan = ScanPlanFrom(cl, err);
    if (!plan) return 2;
    const bool json = cl.isSet(QStringLiteral("json"));
    // The vendor table is loaded up front only when JSON rows will be written.
    if (json) PreloadMacVendors();

    QVector<ScanRow> rows;
    const ScanOutcome outcome = RunCommandLineScan(
        *plan, cl.isSet(QStringLiteral("patient")), cl.isSet(QStringLiteral("show-silent")),
        [&](const ScanRow& row) {
            // Each row is written and flushed as it comes so a reader sees it live; it is also
            // kept in rows for --output.
            const QByteArray line = json ? ScanRowJson(row) : ScanFileLine(row).toUtf8();
            std::fprintf(out, "%s\n", line.constData());
            std::fflush(out);
            rows.append(row);
        },
        err);
    // If the walk never started, nothing is saved and the exit is 2.
    if (!outcome.started) {
        PrintLine(err, kept::kSocketStartFailure);
        return 2;
    }
    PrintLine(err, outcome.summary);
    if (cl.isSet(QStringLiteral("output"))) {
        const QString path = cl.value(QStringLiteral("output"));
        // Written after the walk from the kept rows; a failed save exits 2 even though the rows
        // were already printed.
        const ScanFileSave saved = SaveScanFile(path, rows);
        if (!saved.ok()) {
            PrintLine(err, path + QStringLiteral(": ") + saved.error);
            return 2;
        }
        // A note from saving is shown, but the exit stays 0.
        if (!saved.note.isEmpty()) PrintLine(err, path + QStringLiteral(": ") + saved.note);
    }
    return 0;
}

}  // namespace zelvarin
