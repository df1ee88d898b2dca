// The main window's parts, and every menu entry and button connected to the part that
// handles it.
#include "gui/main_window/main_window.h"

#include "core/scan/scan_driver.h"
#include "gui/filing/filing_list_panel.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/monitor/comparison_commands.h"
#include "gui/widgets/list_double_click.h"
#include "gui/widgets/sentence_check_box.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

namespace zelvarin {

void MainWindow::buildParts() {
    filingPanel_ = new FilingListPanel(filingList_, filedCountLabel_, this, this);
    comparison_ = new ComparisonCommands({.window = this,
                                          .scanList = scanList_,
                                          .filingList = filingList_,
                                          .findingsList = findingsList_,
                                          .compareIpCheck = compareIpCheck_,
                                          .compareMacCheck = compareMacCheck_,
                                          .clearBeforeCompareCheck = clearBeforeCompareCheck_},
                                         this);
    AutoMonitor::Hooks monitorHooks;
    monitorHooks.runScan = [this] { runScan(); };
    monitorHooks.scanRunning = [this] { return scanRunning_; };
    monitorHooks.compareAll = [this] { comparison_->compareAll(); };
    monitor_ = new AutoMonitor(autoMonitorCheck_, intervalCombo_, std::move(monitorHooks),
                               services_.monitorMinuteMs, this);
}

void MainWindow::connectCommands() {
    // Scan.
    connect(scanButton_, &QPushButton::clicked, this, &MainWindow::runScan);
    connect(stopButton_, &QPushButton::clicked, driver_, &ScanDriver::toggleStop);
    connect(showSilentCheck_, &QCheckBox::toggled, driver_, &ScanDriver::setShowSilent);

    // Filing list.
    FilingListPanel* filing = filingPanel_;
    connect(addRecordAction_, &QAction::triggered, filing, &FilingListPanel::addRecord);
    connect(editRecordAction_, &QAction::triggered, filing, &FilingListPanel::editSelected);
    connect(deleteRecordAction_, &QAction::triggered, filing, &FilingListPanel::deleteSelected);
    connect(checkAllAction_, &QAction::triggered, filing, &FilingListPanel::checkAll);
    connect(checkNoneAction_, &QAction::triggered, filing, &FilingListPanel::checkNone);
    connect(invertChecksAction_, &QAction::triggered, filing, &FilingListPanel::invertChecks);
    connect(deleteCheckedAction_, &QAction::triggered, filing, &FilingListPanel::deleteChecked);
    connect(new ListDoubleClicks(filingList_), &ListDoubleClicks::doubleClicked, filing,
            &FilingListPanel::editSelected);

    // Comparison and monitoring: a timed run compares once its scan has ended.
    connect(compareAllButton_, &QPushButton::clicked, comparison_, &ComparisonCommands::compareAll);
    connect(compareSelectedButton_, &QPushButton::clicked, comparison_,
            &ComparisonCommands::compareSelected);
    connect(this, &MainWindow::scanEnded, monitor_, &AutoMonitor::scanEnded);

    // System.
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
}

}  // namespace zelvarin
