/*
 * Walks a plan's addresses in order, probing each one and reporting to a sink, then counts what
 * was probed and how many answered. WalkAddresses expands the plan upward, or downward when last
 * is below first. RunScanWalk hands the list to the probe's begin, tests the control flags before
 * each address, and calls end once the loop leaves.
 */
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
    // Both ends are included and the loop stops on last, so first equal to last gives one address.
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
        // Only UDP 137 gives up here, leaving started false, zero counts and an empty summary;
        // other methods walk anyway.
        if (plan.method == ScanMethod::Udp137) return outcome;
    }
    outcome.started = true;

    const int step = StepOf(plan);
    qint16 respondCount = 0;
    int a = plan.first;
    // "显示无响应IP" is read once the address has been probed, as it stands then.
    const auto shown = [&control](const ScanRow& row) {
        // An answered row is shown only when it has a MAC.
        return row.answered ? !row.mac.isEmpty() : control.showSilent.load();
    };
    for (const QString& address : walk) {
        if (control.stopRequest.load() || control.abort.load()) break;
        const int percent = ProgressPercent(a, plan.first, plan.last);
        // ARP hands over the row before showing its address; the others show the address first.
        if (plan.method == ScanMethod::Arp) {
            const ScanRow row = ProbeAddress(probe, plan.method, address, respondCount);
            if (shown(row)) sink.row(row);
            sink.currentAddress(address);
            sink.progress(percent);
        } else {
            sink.currentAddress(address);
            sink.progress(percent);
            const ScanRow row = ProbeAddress(probe, plan.method, address, respondCount);
            if (shown(row)) sink.row(row);
        }
        a += step;
    }
    probe.end();
    outcome.arp = probe.arpRun();

    // a has moved one step past each handled address: stopping after three of 1..255 leaves a at
    // 4, so probed is 3.
    outcome.probed = step > 0 ? a - plan.first : plan.first - a;
    outcome.responded = respondCount;
    outcome.summary = plan.sayDuration ? ScanSummaryWithDuration(outcome.probed, outcome.responded,
                                                                 clock.elapsed())
                                       : ScanSummary(outcome.probed, outcome.responded);
    return outcome;
}

}  // namespace zelvarin
