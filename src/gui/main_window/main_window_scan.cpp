// The scan on the main window: the range check, the display while the walk runs, the rows
// and the end state.
#include "gui/main_window/main_window.h"

#include "core/memory/memory_database.h"
#include "core/scan/range_check.h"
#include "core/scan/raw_access.h"
#include "core/scan/scan_driver.h"
#include "core/scan/scan_text.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/scan_list_rows.h"
#include "gui/widgets/sentence_check_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace zelvarin {

void MainWindow::connectDriver() {
    connect(driver_, &ScanDriver::currentAddress, this, &MainWindow::showScanAddress);
    connect(driver_, &ScanDriver::progress, this, &MainWindow::showScanProgress);
    connect(driver_, &ScanDriver::rowReady, this, &MainWindow::addScanRow);
    connect(driver_, &ScanDriver::finished, this, &MainWindow::scanFinished);
}

bool MainWindow::stopRequested() const {
    return scanRunning_ && driver_->stopRequested();
}

void MainWindow::runScan() {
    // The walk runs on its own thread; a second one cannot start until it has reported its end.
    if (driver_->isRunning()) return;

    scanButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    scanRunning_ = true;
    monitor_->setTimerEnabled(false);

    const RangeCheck range =
        CheckRange({rangeOctet1_->text(), rangeOctet2_->text(), rangeOctet3_->text(),
                    rangeFirst_->text(), rangeLast_->text()});
    if (!range.ok) {
        CurrentPrompter().message(this, range.message, QStringLiteral("错误"),
                                  Prompter::Icon::Warning);
        endScan();
        return;
    }

    ScanPlan plan;
    plan.prefix = range.prefix;
    plan.first = range.first;
    plan.last = range.last;
    plan.method = arpRadio_->isChecked()       ? ScanMethod::Arp
                  : netBiosRadio_->isChecked() ? ScanMethod::NetBios
                                               : ScanMethod::Udp137;
    // Slow hosts: the patient UDP 137 scan, which says how long it took.
    const bool patient = plan.method == ScanMethod::Udp137 && patientScanAction_->isChecked();
    plan.sayDuration = patient;
    ProbeOptions options;
    options.patientUdp137 = patient;
    driver_->setProbeOptions(options);
    if (plan.method == ScanMethod::Arp) tellOnceWhenArpFallsBack();

    currentAddressLabel_->show();
    summaryLabel_->clear();
    percentLabel_->show();
    scanProgress_->setValue(0);
    scanProgress_->show();
    respondCount_ = 0;
    scanList_->clear();

    driver_->setShowSilent(showSilentCheck_->isChecked());
    scanPlan_ = plan;
    scanStartedAt_ = QDateTime::currentDateTime();
    driver_->start(plan);
}

// Without its own ARP frames (neither root nor a working helper beside the program) the ARP
// method still works through the kernel's neighbour table, only slower, and the kernel keeps
// trusting an entry for its reachable time whatever happened to the host since. Say once per
// run of the program what is missing rather than on every scan.
void MainWindow::tellOnceWhenArpFallsBack() {
    if (toldArpFallback_ || !services_.rawArpAccess) return;
    const QString text = ArpFallbackText(services_.rawArpAccess());
    if (text.isEmpty()) return;
    toldArpFallback_ = true;
    CurrentPrompter().message(this, text, QStringLiteral("提示"), Prompter::Icon::Information);
}

void MainWindow::showScanAddress(const QString& address) {
    currentAddressLabel_->setText(QStringLiteral("当前扫描IP：") + address);
}

void MainWindow::showScanProgress(int percent) {
    scanProgress_->setValue(percent);
    percentLabel_->setText(ProgressText(percent));
    percentLabel_->adjustSize();
}

void MainWindow::addScanRow(const ScanRow& row) {
    if (!row.isSilent()) respondCount_ = row.number.toInt();
    scanList_->addTopLevelItem(MakeScanListItem(row));
}

void MainWindow::scanFinished(int, int responded, const QString& summary, bool started) {
    if (started) {
        respondCount_ = responded;
        summaryLabel_->setText(summary);
        emit scanCompleted(RunRecordFrom(scanPlan_, scanStartedAt_, ScanRowsOf(scanList_),
                                         driver_->stopRequested(), LocalSensorName()));
    } else {
        CurrentPrompter().message(this, QStringLiteral("Winsock初始化出错"), QStringLiteral("错误"),
                                  Prompter::Icon::Warning);
    }
    endScan();
}

// Every way out of a scan ends here.
void MainWindow::endScan() {
    currentAddressLabel_->hide();
    percentLabel_->hide();
    scanProgress_->setValue(0);
    scanProgress_->hide();
    scanButton_->setEnabled(true);
    stopButton_->setEnabled(false);
    scanRunning_ = false;
    if (autoMonitorCheck_->isChecked()) monitor_->setTimerEnabled(true);
    emit scanEnded();
}

}  // namespace zelvarin
