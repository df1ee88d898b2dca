#include "cli/cli_scan.h"

#include "cli/command_line.h"
#include "core/scan/probe.h"
#include "core/scan/range_check.h"
#include "core/scan/scan_file.h"
#include "core/scan/scan_walk.h"

namespace zelvarin {

namespace {

class PrintingSink : public ScanSink {
  public:
    explicit PrintingSink(std::FILE* out) : out_(out) {}
    void currentAddress(const QString&) override {}
    void progress(int) override {}
    void row(const ScanRow& row) override {
        std::fprintf(out_, "%s\n", ScanFileLine(row).toUtf8().constData());
        std::fflush(out_);
    }

  private:
    std::FILE* out_;
};

}  // namespace

int RunCliScan(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(
        QStringLiteral("scan PREFIX FIRST LAST [--method udp137|arp|netbios] "
                       "[--show-silent]"),
        QStringLiteral("Scans PREFIX.FIRST to PREFIX.LAST (PREFIX: the first three fields "
                       "as typed, e.g. 10.77.0)\nand prints one scan-file line per row "
                       "(UTF-8); the summary goes to stderr."));
    const QCommandLineOption method(QStringLiteral("method"),
                                    QStringLiteral("udp137 (default), arp or netbios."),
                                    QStringLiteral("METHOD"));
    const QCommandLineOption showSilent(
        QStringLiteral("show-silent"), QStringLiteral("Also list the addresses that stay silent."));
    cl.addOption(method);
    cl.addOption(showSilent);
    if (auto code = cl.parse(args, 3, out, err)) return *code;

    ScanPlan plan;
    if (cl.isSet(QStringLiteral("method"))) {
        const QString m = cl.value(QStringLiteral("method"));
        if (m == QLatin1String("udp137"))
            plan.method = ScanMethod::Udp137;
        else if (m == QLatin1String("arp"))
            plan.method = ScanMethod::Arp;
        else if (m == QLatin1String("netbios"))
            plan.method = ScanMethod::NetBios;
        else
            return cl.usageError(err, QStringLiteral("unknown method: ") + m);
    }
    const QStringList positional = cl.positional();

    // PREFIX is the range's first three fields as typed; anything past the second dot
    // stays in the third field for the range check to judge.
    const QStringList prefix = positional.at(0).split(u'.');
    RangeFields fields;
    fields[0] = prefix.value(0);
    fields[1] = prefix.value(1);
    fields[2] = prefix.mid(2).join(u'.');
    fields[3] = positional.at(1);
    fields[4] = positional.at(2);
    const RangeCheck range = CheckRange(fields);
    if (!range.ok) {
        PrintLine(err, range.message);
        return 2;
    }
    plan.prefix = range.prefix;
    plan.first = range.first;
    plan.last = range.last;

    ScanControl control;
    control.showSilent = cl.isSet(QStringLiteral("show-silent"));
    const auto probe = MakeProbe(plan.method, ProbeOptions{&control.abort});
    PrintingSink sink(out);
    const ScanOutcome outcome = RunScanWalk(plan, *probe, sink, control);
    if (!outcome.started) {
        PrintLine(err, QStringLiteral("Winsock初始化出错"));
        return 2;
    }
    PrintLine(err, outcome.summary);
    return 0;
}

}  // namespace zelvarin
