// The automatic monitor of the running window, run after run against the lab: at a short test
// interval (one "minute" of the interval list lasting a millisecond) with 每次比较前清除原记录
// on. After every run the monitor's check box is back, its one timer armed; resident memory
// after the last run is compared with its value after the first 100 runs; the findings list
// holds exactly the last run's findings. Run inside scripts/in-netns.sh as root:
//   monitor_soak [runs]   (default 2000)
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "gui/main_window/control_names.h"
#include "gui/main_window/main_window.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/monitor/comparison_commands.h"
#include "netlab/netlab.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>
#include <cstdio>

using namespace zelvarin;

namespace {

long ResidentKiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int wanted = argc > 1 ? std::max(100, std::atoi(argv[1])) : 2000;
    const std::string skip = netlab::EnterLabNamespace();
    if (!skip.empty()) {
        std::fprintf(stderr, "lab unavailable: %s\n", skip.c_str());
        return 1;
    }
    netlab::Lab lab;
    for (int octet : {10, 11, 12}) {
        const netlab::HostSpec host =
            netlab::NamedHost(octet, "SOAK" + std::to_string(octet), "WG");
        if (const std::string e = lab.addHost(host); !e.empty()) {
            std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
    }

    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());
    // One filed host with its MAC, one with another MAC, one not filed: four findings a run.
    if (!OpenDB(DbAccess::Write) || !OpenShared(NoRecords())) return 1;
    for (const auto& [ip, mac] : {std::pair{"10.77.0.10", "02-77-00-00-00-0A"},
                                  std::pair{"10.77.0.11", "02-77-00-00-00-99"}}) {
        SharedRecordset().AddNew();
        if (!SharedRecordset().SetValue(1, ip) || !SharedRecordset().SetValue(2, mac) ||
            !SharedRecordset().Update())
            return 1;
    }
    CloseDB();

    MainWindowServices services;
    services.localHost = [](bool) { return QStringLiteral("10.77.0.1"); };
    services.monitorMinuteMs = 1;  // "5" minutes: 5 ms between runs
    MainWindow window(services);
    window.show();
    window.findChild<QLineEdit*>(names::kRangeFirst)->setText(QStringLiteral("9"));
    window.findChild<QLineEdit*>(names::kRangeLast)->setText(QStringLiteral("13"));
    window.findChild<QCheckBox*>(names::kClearBeforeCompareCheck)->setChecked(true);
    auto* monitorCheck = window.findChild<QCheckBox*>(names::kAutoMonitorCheck);
    // Armed at start with the first interval: switch off and on to take the short one now.
    monitorCheck->setChecked(false);
    monitorCheck->setChecked(true);

    int runs = 0;
    int stuck = 0;
    int timerFaults = 0;
    long rssAt100 = 0;
    QStringList lastRun;
    QStringList thisRun;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(window.findChild<ComparisonCommands*>(), &ComparisonCommands::findingsWritten,
                     [&](const QStringList& f) { thisRun += f; });
    QObject::connect(window.monitor(), &AutoMonitor::timedRunStarted, [&] { thisRun.clear(); });
    QObject::connect(window.monitor(), &AutoMonitor::timedRunEnded, [&] {
        ++runs;
        lastRun = thisRun;
        if (!monitorCheck->isEnabled()) ++stuck;
        const QList<QTimer*> timers = window.findChildren<QTimer*>(names::kMonitorTimer);
        if (timers.size() != 1 || !timers.first()->isActive()) ++timerFaults;
        if (runs == 100) rssAt100 = ResidentKiB();
        if (runs % 500 == 0) std::printf("%d runs, %ld KiB\n", runs, ResidentKiB());
        if (runs == wanted) app.quit();
    });
    // Nothing may keep the loop waiting forever: a run that sticks ends the soak.
    QTimer watchdog;
    int lastSeen = -1;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (runs == lastSeen) {
            std::printf("no run for 10 s: stuck\n");
            app.exit(1);
        }
        lastSeen = runs;
    });
    watchdog.start(10000);
    const int code = app.exec();

    QStringList shown;
    QTreeWidget* findings = window.findingsList();
    for (int i = 0; i < findings->topLevelItemCount(); ++i)
        shown << findings->topLevelItem(i)->text(2);
    const long rssEnd = ResidentKiB();
    std::printf("runs %d in %.1f s; stuck %d; timer faults %d\n", runs, clock.elapsed() / 1000.0,
                stuck, timerFaults);
    std::printf("resident after 100 runs %ld KiB, after the last %ld KiB (%+.1f%%)\n", rssAt100,
                rssEnd, 100.0 * double(rssEnd - rssAt100) / double(rssAt100));
    std::printf("findings list = last run's findings: %s (%lld rows)\n",
                shown == lastRun ? "yes" : "NO", static_cast<long long>(shown.size()));
    return code;
}
