#include "gui/scan/scan_controller.h"

#include "core/compat/kept_names.h"
#include "core/memory/memory_database.h"
#include "core/memory/memory_store.h"
#include "core/scan/range_check.h"
#include "core/scan/scan_driver.h"
#include "core/scan/scan_text.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/scan_list_rows.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace zelvarin {

ScanController::ScanController(const ScanControls& controls, ProbeFactory probeFactory,
                               std::function<RawAccess()> rawArpAccess, QObject* parent)
    : QObject(parent), c_(controls), rawArpAccess_(std::move(rawArpAccess)) {
    driver_ = new ScanDriver(this);
    if (probeFactory) driver_->setProbeFactory(std::move(probeFactory));
    connectDriver();
}

ScanController::~ScanController() {
    delete driver_;
    driver_ = nullptr;
}

void ScanController::connectDriver() {
    connect(driver_, &ScanDriver::currentAddress, this, &ScanController::showAddress);
    connect(driver_, &ScanDriver::progress, this, &ScanController::showProgress);
    connect(driver_, &ScanDriver::rowReady, this, &ScanController::addRow);
    connect(driver_, &ScanDriver::finished, this, &ScanController::finished);
}

bool ScanController::stopRequested() const {
    return running_ && driver_->stopRequested();
}

bool ScanController::isWalkRunning() const {
    return driver_->isRunning();
}

void ScanController::toggleStop() {
    driver_->toggleStop();
}

void ScanController::setShowSilent(bool on) {
    driver_->setShowSilent(on);
}

void ScanController::abandon() {
    if (!driver_->isRunning()) return;
    // Nothing the walk still has in flight may reach a closing window.
    driver_->disconnect(this);
    driver_->abandon();
    QCoreApplication::sendPostedEvents(driver_, QEvent::MetaCall);
    connectDriver();
    endedEarly_ = true;
    end();
}

RangeFields ScanController::windowFields() const {
    return {c_.rangeOctet1->text(), c_.rangeOctet2->text(), c_.rangeOctet3->text(),
            c_.rangeFirst->text(), c_.rangeLast->text()};
}

ScanMethod ScanController::windowMethod() const {
    return c_.arpRadio->isChecked()       ? ScanMethod::Arp
           : c_.netBiosRadio->isChecked() ? ScanMethod::NetBios
                                          : ScanMethod::Udp137;
}

bool ScanController::patient(ScanMethod method) const {
    // Slow hosts: the patient UDP 137 scan, which says how long it took.
    return method == ScanMethod::Udp137 && c_.patientScanAction->isChecked();
}

ScanPlan ScanController::planOf(const RangeCheck& range) const {
    ScanPlan plan;
    plan.prefix = range.prefix;
    plan.first = range.first;
    plan.last = range.last;
    plan.method = windowMethod();
    plan.sayDuration = patient(plan.method);
    return plan;
}

std::optional<ScanPlan> ScanController::windowPlan() const {
    const RangeCheck range = CheckRange(windowFields());
    if (!range.ok) return std::nullopt;
    return planOf(range);
}

std::optional<ScanPlan> ScanController::planFromControls() {
    const RangeCheck range = CheckRange(windowFields());
    if (range.ok) return planOf(range);
    CurrentPrompter().message(c_.window, range.message, QStringLiteral("错误"),
                              Prompter::Icon::Warning);
    return std::nullopt;
}

bool ScanController::begin() {
    // The walk runs on its own thread; a second one cannot start until it has reported its end.
    if (driver_->isRunning()) return false;
    c_.scanButton->setEnabled(false);
    c_.stopButton->setEnabled(true);
    running_ = true;
    endedEarly_ = true;  // until the walk has gone through its range
    if (monitor_) monitor_->setTimerEnabled(false);
    return true;
}

void ScanController::run() {
    if (!begin()) return;
    const std::optional<ScanPlan> plan = planFromControls();
    if (!plan) {
        end();
        return;
    }
    appending_ = false;
    respondCount_ = 0;
    numberOffset_ = 0;
    probedBefore_ = 0;
    firstRowOfRange_ = 0;
    c_.scanList->clear();
    runClock_.start();
    startWalk(*plan);
}

void ScanController::runMore(const ScanPlan& plan) {
    if (!begin()) return;
    ScanPlan more = plan;
    more.sayDuration = patient(more.method);
    appending_ = true;
    numberOffset_ = respondCount_;
    firstRowOfRange_ = c_.scanList->topLevelItemCount();
    startWalk(more);
}

void ScanController::startWalk(const ScanPlan& plan) {
    ProbeOptions options;
    options.patientUdp137 = plan.sayDuration;
    driver_->setProbeOptions(options);
    if (plan.method == ScanMethod::Arp && rawArpAccess_) tellOnceWhenArpFallsBack(rawArpAccess_());

    c_.currentAddressLabel->show();
    c_.summaryLabel->clear();
    c_.percentLabel->show();
    c_.scanProgress->setValue(0);
    c_.scanProgress->show();

    driver_->setShowSilent(c_.showSilentCheck->isChecked());
    plan_ = plan;
    startedAt_ = QDateTime::currentDateTime();
    driver_->start(plan);
}

// Without its own ARP frames (neither root nor a working helper beside the program) the ARP
// method still works through the kernel's neighbour table, only slower and blind to IP
// conflicts, and the kernel keeps trusting an entry for its reachable time whatever happened
// to the host since. Say once per run of the program what is missing or went wrong rather
// than on every scan.
void ScanController::tellOnceWhenArpFallsBack(const RawAccess& access) {
    if (toldArpFallback_) return;
    const QString text = ArpFallbackText(access);
    if (text.isEmpty()) return;
    toldArpFallback_ = true;
    CurrentPrompter().message(c_.window, text, QStringLiteral("提示"), Prompter::Icon::Information);
}

void ScanController::showAddress(const QString& address) {
    c_.currentAddressLabel->setText(QStringLiteral("当前扫描IP：") + address);
}

void ScanController::showProgress(int percent) {
    c_.scanProgress->setValue(percent);
    c_.percentLabel->setText(ProgressText(percent));
    c_.percentLabel->adjustSize();
}

void ScanController::addRow(const ScanRow& row) {
    if (!row.answered || numberOffset_ == 0) {
        if (row.answered) respondCount_ = row.number.toInt();
        c_.scanList->addTopLevelItem(MakeScanListItem(row));
        return;
    }
    // A further range of a timed run: the answering rows count on from the ranges before.
    ScanRow numbered = row;
    respondCount_ = numberOffset_ + row.number.toInt();
    numbered.number = QString::number(respondCount_);
    c_.scanList->addTopLevelItem(MakeScanListItem(numbered));
}

// The window's range says its own summary; a further range says the whole run's so far.
QString ScanController::summaryOf(int probed, int responded, const QString& rangeSummary) const {
    if (!appending_) return rangeSummary;
    const int allProbed = probedBefore_ + probed;
    const int allResponded = numberOffset_ + responded;
    return plan_.sayDuration ? ScanSummaryWithDuration(allProbed, allResponded, runClock_.elapsed())
                             : ScanSummary(allProbed, allResponded);
}

void ScanController::finished(int probed, int responded, const QString& summary, bool started,
                              const ArpRun& arp) {
    if (started) {
        c_.summaryLabel->setText(summaryOf(probed, responded, summary));
        respondCount_ = numberOffset_ + responded;
        probedBefore_ += probed;
        endedEarly_ = driver_->stopRequested();
        ScanRunRecord run =
            RunRecordFrom(plan_, startedAt_, ScanRowsOf(c_.scanList).mid(firstRowOfRange_),
                          driver_->stopRequested(), LocalSensorName());
        run.arpSource = arp.source;
        emit completed(run);
        // The helper refused after the check before the walk, or gave up during it.
        tellOnceWhenArpFallsBack(arp.fallback);
    } else {
        CurrentPrompter().message(c_.window, kept::kSocketStartFailure, QStringLiteral("错误"),
                                  Prompter::Icon::Warning);
    }
    end();
}

// Every way out of a scan ends here.
void ScanController::end() {
    c_.currentAddressLabel->hide();
    c_.percentLabel->hide();
    c_.scanProgress->setValue(0);
    c_.scanProgress->hide();
    c_.scanButton->setEnabled(true);
    c_.stopButton->setEnabled(false);
    running_ = false;
    if (monitor_ && c_.autoMonitorCheck->isChecked()) monitor_->setTimerEnabled(true);
    emit ended();
}

}  // namespace zelvarin
