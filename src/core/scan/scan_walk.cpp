#include "core/scan/scan_walk.h"

#include "core/scan/scan_text.h"

#include <QElapsedTimer>

namespace zelvarin {

namespace {
int StepOf(const ScanPlan& plan) {
    return plan.last < plan.first ? -1 : 1;
}
}  // namespace

QStringList WalkAddresses(const ScanPlan& plan) {
    QStringList walk;
    const int step = StepOf(plan);
    for (int a = plan.first;; a += step) {
        walk.append(plan.prefix + QString::number(a));
        if (a == plan.last) break;
    }
    return walk;
}

ScanOutcome RunScanWalk(const ScanPlan& plan, ScanProbe& probe, ScanSink& sink,
                        const ScanControl& control) {
    ScanOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    const QStringList walk = WalkAddresses(plan);
    if (!probe.begin(walk)) {
        if (plan.method == ScanMethod::Udp137) return outcome;
    }
    outcome.started = true;

    const int step = StepOf(plan);
    qint16 respondCount = 0;
    ProbeResult result;
    int a = plan.first;
    for (const QString& address : walk) {
        if (control.stopRequest.load() || control.abort.load()) break;
        const int percent = ProgressPercent(a, plan.first, plan.last);
        if (plan.method == ScanMethod::Arp) {
            QStringList others;
            const QString r = GetMac(probe, address, control.showSilent, respondCount, &others);
            if (r == kNoAnswerMarker) {
                sink.row({QString(), address, kNoAnswerMarker, QString(), QString()});
            } else if (!r.isEmpty()) {
                for (QString& other : others) other = MacFromDigits(other);
                sink.row({QString::number(respondCount), address, MacFromDigits(r), QString(),
                          QString(), others});
            }
            sink.currentAddress(address);
            sink.progress(percent);
        } else {
            sink.currentAddress(address);
            sink.progress(percent);
            if (plan.method == ScanMethod::Udp137)
                GetUdp137Info(probe, address, control.showSilent, result, respondCount);
            else
                GetNetBiosInfo(probe, address, control.showSilent, result, respondCount);
            if (result.Mac == kNoAnswerMarker)
                sink.row({QString(), address, kNoAnswerMarker, QString(), QString()});
            else if (!result.Mac.isEmpty())
                sink.row({QString::number(respondCount), address, result.Mac, result.ComputerName,
                          result.Workgroup});
        }
        a += step;
    }
    probe.end();

    outcome.probed = step > 0 ? a - plan.first : plan.first - a;
    outcome.responded = respondCount;
    outcome.summary = plan.sayDuration ? ScanSummaryWithDuration(outcome.probed, outcome.responded,
                                                                 clock.elapsed())
                                       : ScanSummary(outcome.probed, outcome.responded);
    return outcome;
}

}  // namespace zelvarin
