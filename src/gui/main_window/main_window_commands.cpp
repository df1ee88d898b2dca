// The main window's parts, and every menu entry and button connected to the part that
// handles it.
#include "gui/main_window/main_window.h"

#include "core/filing/database.h"
#include "core/filing/filing_schema.h"
#include "core/filing/register_watcher.h"
#include "core/monitor/monitor_ranges.h"
#include "gui/desktop/about_dialog.h"
#include "gui/desktop/autostart.h"
#include "gui/desktop/findings_print_command.h"
#include "gui/desktop/scan_list_tooltip.h"
#include "gui/desktop/tray_icon.h"
#include "gui/filing/database_commands.h"
#include "gui/filing/filing_list_panel.h"
#include "gui/filing/ping_command.h"
#include "gui/filing/workbook_export_commands.h"
#include "gui/import/find_commands.h"
#include "gui/import/scan_import_commands.h"
#include "gui/import/workbook_import_command.h"
#include "gui/incidents/incident_commands.h"
#include "gui/incidents/incidents_window.h"
#include "gui/incidents/memory_recorder.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/monitor/comparison_commands.h"
#include "gui/monitor/findings_report_commands.h"
#include "gui/monitor/monitor_ranges_dialog.h"
#include "gui/notify/notify_commands.h"
#include "gui/notify/secret_store.h"
#include "gui/scan/scan_controller.h"
#include "gui/scan/scan_file_commands.h"
#include "gui/widgets/list_double_click.h"
#include "gui/widgets/sentence_check_box.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTreeWidget>

namespace zelvarin {

// Builds every part with the window as its QObject parent, so each is deleted with the window. It
// copies widget and action pointers as they stand at this moment, and every one of them starts as
// nullptr. The controls and menus must therefore be built before this runs, or the parts receive
// null pointers.
void MainWindow::buildParts() {
    // The scan controller takes the range boxes, the method radios, the progress widgets and the
    // scan list through one aggregate. It takes the probe factory and the raw-ARP check from
    // services_, so tests can replace the network side without touching the widgets.
    scan_ = new ScanController({.window = this,
                                .rangeOctet1 = rangeOctet1_,
                                .rangeOctet2 = rangeOctet2_,
                                .rangeOctet3 = rangeOctet3_,
                                .rangeFirst = rangeFirst_,
                                .rangeLast = rangeLast_,
                                .arpRadio = arpRadio_,
                                .netBiosRadio = netBiosRadio_,
                                .showSilentCheck = showSilentCheck_,
                                .patientScanAction = patientScanAction_,
                                .scanButton = scanButton_,
                                .stopButton = stopButton_,
                                .currentAddressLabel = currentAddressLabel_,
                                .percentLabel = percentLabel_,
                                .scanProgress = scanProgress_,
                                .summaryLabel = summaryLabel_,
                                .scanList = scanList_,
                                .autoMonitorCheck = autoMonitorCheck_},
                               services_.probeFactory, services_.rawArpAccess, this);
    // The filing panel gets the filing list and the count label that sits in the monitor panel;
    // the window is passed both as its widget and as its parent.
    filingPanel_ = new FilingListPanel(filingList_, filedCountLabel_, this, this);
    // Comparison reads the scan and filing lists and writes into the findings list. The two check
    // boxes and the conflict-report action are handed over so it can read their state when it
    // compares.
    comparison_ = new ComparisonCommands({.window = this,
                                          .scanList = scanList_,
                                          .filingList = filingList_,
                                          .findingsList = findingsList_,
                                          .compareIpCheck = filedMacOfIpCheck_,
                                          .compareMacCheck = filedIpOfMacCheck_,
                                          .clearBeforeCompareCheck = clearBeforeCompareCheck_,
                                          .reportConflictsAction = reportConflictsAction_},
                                         this);
    // The hooks let AutoMonitor drive a scan and a comparison without holding the controller. Each
    // lambda captures this and reads scan_ or comparison_ only when it is called, so both members
    // must already be set. They are, just above.
    AutoMonitor::Hooks monitorHooks;
    monitorHooks.runScan = [this] { scan_->run(); };
    monitorHooks.scanRunning = [this] { return scan_->running(); };
    monitorHooks.compareAll = [this] { comparison_->compareAll(); };
    // Beyond the window's own range: the further ranges of 监控范围, each in turn.
    monitorHooks.moreRanges = [this] { return PlansAfterWindow(scan_->windowPlan(), QSettings()); };
    // The extra ranges run through runMore, not run; the hook scanEndedEarly then lets the monitor
    // ask whether the last walk stopped short.
    monitorHooks.runMoreScan = [this](const ScanPlan& plan) { scan_->runMore(plan); };
    monitorHooks.scanEndedEarly = [this] { return scan_->endedEarly(); };
    // monitorMinuteMs scales one interval step: 60000 in normal use, smaller in tests so a timed
    // run comes quickly.
    monitor_ = new AutoMonitor(autoMonitorCheck_, intervalCombo_, std::move(monitorHooks),
                               services_.monitorMinuteMs, this);
    // Closes the two-way link. The monitor could only be built after scan_ existed, because its
    // hooks call it, so the controller learns of the monitor afterwards.
    scan_->setMonitor(monitor_);
    scanFiles_ = new ScanFileCommands(scanList_, this, this);
    reports_ = new FindingsReportCommands(findingsList_, this, this);
    database_ = new DatabaseCommands(this, this);
    // lastState_ is read through a lambda at the moment the tray needs it, not copied now, so a
    // restore uses the state left by the latest layout.
    tray_ = new TrayIcon(this, trayMenu_, openWindowAction_,
                         {services_.trayAvailable, [this] { return lastState_; }}, this);
    tooltip_ = new ScanListTooltip(scanList_, this);
    print_ = new FindingsPrintCommand(findingsList_, this, this);
    workbooks_ = new WorkbookExportCommands(scanList_, this, this);
    workbookImport_ = new WorkbookImportCommand(this, this);
    // The box shows whether the program does start with the session.
    autostartCheck_->setChecked(AutostartEnabled());
    scanImport_ = new ScanImportCommands(scanList_, this, this);
    finder_ = new FindCommands(scanList_, filingList_, this, this);
    ping_ = new PingCommand(filingList_, this, this);
    incidents_ = new IncidentCommands(filingList_, this, this);
    // The keychain store is handed over as a unique_ptr, so the notify commands own it.
    notify_ = new NotifyCommands(this, statusBar_, std::make_unique<KeychainSecretStore>(), this);
    // The watcher is given a path through watch(), which connectCommands calls when a database is
    // chosen.
    registerWatcher_ = new RegisterWatcher(this);
}

// A shared register changed by another window or sensor: the lists follow within seconds; a
// lost connection stays in sight until it is back, and then everything is read again.
void MainWindow::followTheRegister() {
    // The table name picks what reloads. The filing table reloads the filing panel; any other
    // table reloads the incidents window, and only if one is open. With none open, the change is
    // ignored.
    connect(registerWatcher_, &RegisterWatcher::changed, this, [this](const QString& table) {
        if (table == FilingTableName())
            filingPanel_->reload();
        else if (IncidentsWindow* w = incidents_->incidentsWindow())
            w->reload();
    });
    // showMessage with no timeout keeps the reason on the status bar until the reconnected handler
    // clears it or another message replaces it.
    connect(registerWatcher_, &RegisterWatcher::connectionLost, this,
            [this](const QString& why) { statusBar_->showMessage(why); });
    // Changes made while the connection was down were never signalled, so both views are read
    // again in full rather than waiting for the next change.
    connect(registerWatcher_, &RegisterWatcher::reconnected, this, [this] {
        statusBar_->clearMessage();
        filingPanel_->reload();
        if (IncidentsWindow* w = incidents_->incidentsWindow()) w->reload();
    });
}

// Every part pointer is dereferenced here, so this must run after buildParts. The register is
// followed first, before any command can change a list.
void MainWindow::connectCommands() {
    followTheRegister();
    // Scan.
    connect(scan_, &ScanController::ended, this, &MainWindow::scanEnded);
    connect(scan_, &ScanController::completed, this, &MainWindow::scanCompleted);
    // The same slot the monitor reaches through its runScan hook, so a manual and a timed scan
    // start the same way.
    connect(scanButton_, &QPushButton::clicked, scan_, &ScanController::run);
    // One slot serves the stop button both ways: toggleStop flips the request rather than only
    // setting it.
    connect(stopButton_, &QPushButton::clicked, scan_, &ScanController::toggleStop);
    connect(saveScanAction_, &QAction::triggered, scanFiles_, &ScanFileCommands::save);
    connect(loadScanAction_, &QAction::triggered, scanFiles_, &ScanFileCommands::load);
    connect(clearScanAction_, &QAction::triggered, scanFiles_, &ScanFileCommands::clear);
    connect(exportScanAction_, &QAction::triggered, workbooks_,
            &WorkbookExportCommands::exportScanList);
    // Only persists the choice under scan/patientUdp137; this lambda touches nothing else.
    connect(patientScanAction_, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("scan/patientUdp137"), on); });
    // Showing or hiding silent addresses goes straight to the controller, which owns the scan
    // list's rows.
    connect(showSilentCheck_, &QCheckBox::toggled, scan_, &ScanController::setShowSilent);

    // Filing list.
    FilingListPanel* filing = filingPanel_;
    // Every reload re-reads the database mode, so the title and the read-only panel follow a
    // database that became read-only.
    connect(filing, &FilingListPanel::reloaded, this, &MainWindow::showDatabaseMode);
    connect(addRecordAction_, &QAction::triggered, filing, &FilingListPanel::addRecord);
    connect(editRecordAction_, &QAction::triggered, filing, &FilingListPanel::editSelected);
    connect(deleteRecordAction_, &QAction::triggered, filing, &FilingListPanel::deleteSelected);
    connect(checkAllAction_, &QAction::triggered, filing, &FilingListPanel::checkAll);
    connect(checkNoneAction_, &QAction::triggered, filing, &FilingListPanel::checkNone);
    connect(invertChecksAction_, &QAction::triggered, filing, &FilingListPanel::invertChecks);
    connect(deleteCheckedAction_, &QAction::triggered, filing, &FilingListPanel::deleteChecked);
    // A double-click in the filing list does the same as the edit entry: it edits the selected
    // record.
    connect(new ListDoubleClicks(filingList_), &ListDoubleClicks::doubleClicked, filing,
            &FilingListPanel::editSelected);
    connect(pingAction_, &QAction::triggered, ping_, &PingCommand::pingSelected);

    // Scan rows into the filing table; find in either list.
    connect(fileScanRowAction_, &QAction::triggered, scanImport_,
            &ScanImportCommands::transferSelected);
    connect(fileAllScanRowsAction_, &QAction::triggered, scanImport_,
            &ScanImportCommands::importAll);
    // Each command that writes the filing table signals it, and the panel reloads. The same
    // pattern follows for workbook import, database restore and incidents.
    connect(scanImport_, &ScanImportCommands::filingTableChanged, filing, &FilingListPanel::reload);
    connect(findInScanAction_, &QAction::triggered, finder_, &FindCommands::findInScanList);
    connect(findInFilingAction_, &QAction::triggered, finder_, &FindCommands::findInFilingList);

    connect(exportFilingAction_, &QAction::triggered, workbooks_,
            &WorkbookExportCommands::exportFilingTable);
    connect(importWorkbookAction_, &QAction::triggered, workbookImport_,
            &WorkbookImportCommand::open);
    connect(workbookImport_, &WorkbookImportCommand::filingTableChanged, filing,
            &FilingListPanel::reload);

    // The database file.
    connect(backupAction_, &QAction::triggered, database_, &DatabaseCommands::backup);
    connect(restoreAction_, &QAction::triggered, database_, &DatabaseCommands::restore);
    connect(compactAction_, &QAction::triggered, database_, &DatabaseCommands::compact);
    // A restore replaces the whole file, so the filing list is read again from the new one.
    connect(database_, &DatabaseCommands::databaseReplaced, filing, &FilingListPanel::reload);
    connect(databaseConnectionAction_, &QAction::triggered, database_,
            &DatabaseCommands::chooseDatabase);
    // A newly chosen database moves the watcher to its path, so remote changes are followed there.
    // An open incidents window is reloaded at once.
    connect(database_, &DatabaseCommands::databaseChosen, this, [this] {
        registerWatcher_->watch(DatabasePath());
        if (IncidentsWindow* w = incidents_->incidentsWindow()) w->reload();
    });

    // Comparison and monitoring: a timed run compares once its scan has ended.
    connect(compareAllButton_, &QPushButton::clicked, comparison_, &ComparisonCommands::compareAll);
    connect(compareSelectedButton_, &QPushButton::clicked, comparison_,
            &ComparisonCommands::compareSelected);
    // This arrives through the window's forwarded signal, so the monitor hears every end,
    // including bad ranges and stops, and can finish or continue its timed run.
    connect(this, &MainWindow::scanEnded, monitor_, &AutoMonitor::scanEnded);
    connect(saveFindingsTextAction_, &QAction::triggered, reports_,
            &FindingsReportCommands::saveText);
    connect(saveFindingsHtmlAction_, &QAction::triggered, reports_,
            &FindingsReportCommands::saveHtml);
    connect(printFindingsAction_, &QAction::triggered, print_, &FindingsPrintCommand::print);
    // The dialog receives the scan area's current fields and method from the controller each time
    // it opens.
    connect(monitorRangesAction_, &QAction::triggered, this,
            [this] { OpenMonitorRanges(this, scan_->windowFields(), scan_->windowMethod()); });

    // The desktop: notification icon, start with the session, about box.
    connect(this, &MainWindow::minimised, tray_, &TrayIcon::windowMinimised);
    // The tray's open entry restores the window; minimising, driven by the window's own signal
    // above, is what hides it.
    connect(openWindowAction_, &QAction::triggered, tray_, &TrayIcon::restoreWindow);
    connect(this, &MainWindow::closing, tray_, &TrayIcon::remove);
    // The tray hears when a timed run starts, when findings are written and when the run ends, so
    // it can reflect the run in progress.
    connect(monitor_, &AutoMonitor::timedRunStarted, tray_, &TrayIcon::timedRunStarted);
    connect(comparison_, &ComparisonCommands::findingsWritten, tray_, &TrayIcon::findingsWritten);
    connect(monitor_, &AutoMonitor::timedRunEnded, tray_, &TrayIcon::timedRunEnded);
    // This is connected only after buildParts set the box from AutostartEnabled(). That first
    // setChecked therefore never reaches SetAutostart and never rewrites the session entry.
    connect(autostartCheck_, &QCheckBox::toggled, this,
            [this](bool on) { SetAutostart(on, services_.executablePath()); });
    // One lambda serves the about button and the tray entry. DatabasePath() is read at each click,
    // so the box shows the database in use at that moment.
    const auto about = [this] { ShowAboutBox(this, DatabasePath()); };
    connect(aboutButton_, &QPushButton::clicked, this, about);
    connect(trayAboutAction_, &QAction::triggered, this, about);

    // The network's memory: every scan and comparison is recorded.
    connect(this, &MainWindow::scanCompleted, incidents_->recorder(), &MemoryRecorder::recordScan);
    // Each comparison is recorded next to each completed scan, so the recorder sees both halves of
    // a monitoring cycle.
    connect(comparison_, &ComparisonCommands::compared, incidents_->recorder(),
            &MemoryRecorder::recordComparison);
    connect(incidentsAction_, &QAction::triggered, incidents_, &IncidentCommands::openIncidents);
    // Only persists the setting under monitor/reportIpConflicts; the comparison reads the action's
    // state itself.
    connect(reportConflictsAction_, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(QStringLiteral("monitor/reportIpConflicts"), on); });
    // The expected-online check is set again each time the filing menu is about to open, not once
    // at start-up.
    connect(filingMenu_, &QMenu::aboutToShow, incidents_,
            [this] { incidents_->showExpectedOnline(expectedOnlineAction_); });
    // Toggling the entry writes through the incident commands, which signal filingTableChanged so
    // the panel reloads.
    connect(expectedOnlineAction_, &QAction::toggled, incidents_,
            &IncidentCommands::setExpectedOnline);
    connect(incidents_, &IncidentCommands::filingTableChanged, filing, &FilingListPanel::reload);

    // Alerts: what a recording queued goes out at once, off the UI thread.
    connect(incidents_->recorder(), &MemoryRecorder::recorded, notify_,
            &NotifyCommands::deliverNow);
    // The tray is told of each recording, as the notify commands are.
    connect(incidents_->recorder(), &MemoryRecorder::recorded, tray_, &TrayIcon::runRecorded);
    connect(notifySettingsAction_, &QAction::triggered, notify_, &NotifyCommands::openSettings);

    // System.
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
}

}  // namespace zelvarin
