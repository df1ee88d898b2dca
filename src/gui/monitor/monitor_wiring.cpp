/*
 * Fits the comparison commands and the timed monitor onto the main window through one attachment
 * object owned by the window. The buttons and the window's scanEnded signal reach it through
 * connections. The window's load and unload hooks create, arm, switch and release ArTimer. The
 * load hook set here runs before any earlier one, and unload releases the timer before running the
 * earlier hook.
 */
#include "gui/monitor/monitor_wiring.h"

#include "core/monitor/cls_timer.h"
#include "gui/main_window/form1.h"
#include "gui/main_window/image_list.h"
#include "gui/monitor/comparison_controller.h"
#include "gui/monitor/monitor_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace zelvarin {

namespace {

// What the monitor keeps on the main window: its comparison commands and ArTimer.
class MonitorAttachment : public QObject {
  public:
    // A child of the window, so it lives as long as the window, and the window references captured
    // in its lambdas stay valid.
    explicit MonitorAttachment(Form1& form)
        : QObject(&form),
          comparison({&form, form.ListView1, form.ListView2, form.ListView3, form.Check2,
                      form.Check3, form.Check5, ImageList1(kImageFinding)}) {}

    void createTimer(Form1& form) {
        ArTimer = new clsTimer(&form);
        ArTimer->setObjectName(QStringLiteral("ArTimer"));
        MonitorController::Hooks hooks;
        hooks.runScan = [&form] { form.RunScan(); };
        hooks.scanRunning = [&form] { return form.ScanRunning; };
        // Goes through the same ComparisonController as the Command3 button, so a timed comparison
        // behaves like a manual one.
        hooks.fullComparison = [this] { comparison.Command3_Click(); };
        // Owned by ArTimer: releasing the timer ends the monitor with it.
        monitor = new MonitorController(ArTimer, form.Check4, form.Combo1, hooks, ArTimer);
    }

    ComparisonController comparison;
    QPointer<clsTimer> ArTimer;
    QPointer<MonitorController> monitor;
};

}  // namespace

void AttachMonitor(Form1& form) {
    auto* a = new MonitorAttachment(form);
    // The attachment is each connection's context, so the connections end with it.
    QObject::connect(form.Command3, &QPushButton::clicked, a,
                     [a] { a->comparison.Command3_Click(); });
    QObject::connect(form.Command4, &QPushButton::clicked, a,
                     [a] { a->comparison.Command4_Click(); });
    QObject::connect(&form, &Form1::scanEnded, a, [a] {
        // monitor is empty once the timer has been released, and the scan's end is then ignored.
        if (a->monitor) a->monitor->scanEnded();
    });

    // Keeps the earlier hook and runs it after our timer exists.
    auto created = std::move(form.onLoadCreateTimer);
    form.onLoadCreateTimer = [&form, a, created] {
        a->createTimer(form);
        if (created) created();
    };
    form.onLoadArmMonitor = [a] {
        if (a->monitor) a->monitor->ArmAtLoad();
    };
    form.setMonitorTimerEnabled = [a](bool on) {
        // Does nothing once the timer has been released at unload.
        if (a->ArTimer) a->ArTimer->setEnable(on);
    };
    auto unloading = std::move(form.onUnload);
    form.onUnload = [a, unloading] {
        delete a->ArTimer.data();  // switches the timer off: no tick after the window closed
        if (unloading) unloading();
    };
}

}  // namespace zelvarin
