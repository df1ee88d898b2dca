#include "cli/cli_scan.h"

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

void PrintLine(std::FILE* f, const QString& text) {
    std::fprintf(f, "%s\n", text.toUtf8().constData());
}

}  // namespace

int RunCliScan(const QStringList& args, std::FILE* out, std::FILE* err) {
    ScanPlan plan;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--show-silent")) {
            plan.showSilent = true;
        } else if (a == QLatin1String("--method") && i + 1 < args.size()) {
            const QString m = args.at(++i);
            if (m == QLatin1String("udp137"))
                plan.method = ScanMethod::Udp137;
            else if (m == QLatin1String("arp"))
                plan.method = ScanMethod::Arp;
            else if (m == QLatin1String("netbios"))
                plan.method = ScanMethod::NetBios;
            else {
                PrintLine(err, QStringLiteral("unknown method: ") + m);
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            PrintLine(err, QStringLiteral("unknown option: ") + a);
            return 2;
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 3) {
        PrintLine(err, QStringLiteral("usage: zelvarin-cli scan PREFIX FIRST LAST [--method "
                                      "udp137|arp|netbios] [--show-silent]"));
        return 2;
    }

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
