// The main window's four menus and their pop-up use over the lists.
#include "gui/main_window/main_window.h"

#include "gui/main_window/control_names.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QTreeWidget>

namespace zelvarin {

namespace {

// Gives the menu and its menu action the same object name, so the menu can be found by name either
// as a widget or through the action that shows it on a menu bar or parent menu; the parent takes
// ownership of the menu.
QMenu* MakeMenu(QWidget* parent, const char* name, const QString& caption) {
    QMenu* m = new QMenu(caption, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

// Appends the entry to the end of the menu, so the order of these calls is the order the entries
// appear in.
QAction* Entry(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Separators get names too, so every item in a menu, lines included, can be found by object name.
void Separator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

}  // namespace

// Must run after the three lists exist, since it installs the event filter on their viewports at
// the end; the menus are built in full before they are put on the menu bar.
void MainWindow::buildMenus() {
    using namespace names;
    scanMenu_ = MakeMenu(this, kScanMenu, QStringLiteral("扫描"));
    saveScanAction_ = Entry(scanMenu_, kSaveScanAction, QStringLiteral("保存..."));
    loadScanAction_ = Entry(scanMenu_, kLoadScanAction, QStringLiteral("载入..."));
    Separator(scanMenu_, kScanMenuLine1);
    findInScanAction_ = Entry(scanMenu_, kFindInScanAction, QStringLiteral("在扫描列表中查找"));
    clearScanAction_ = Entry(scanMenu_, kClearScanAction, QStringLiteral("清空列表"));
    exportScanAction_ = Entry(scanMenu_, kExportScanAction, QStringLiteral("导出为EXCEL..."));
    Separator(scanMenu_, kScanMenuLine2);
    fileScanRowAction_ = Entry(scanMenu_, kFileScanRowAction, QStringLiteral("此记录转入备案表"));
    fileAllScanRowsAction_ =
        Entry(scanMenu_, kFileAllScanRowsAction, QStringLiteral("全部转入备案表"));
    Separator(scanMenu_, kScanMenuLine3);
    patientScanAction_ =
        Entry(scanMenu_, kPatientScanAction, QStringLiteral("耐心扫描(等待慢速主机)"));
    // The patient scan starts from the stored setting, or unchecked when the key is absent;
    // runScan reads this state only when the UDP 137 method is chosen.
    patientScanAction_->setCheckable(true);
    patientScanAction_->setChecked(
        QSettings().value(QStringLiteral("scan/patientUdp137"), false).toBool());

    filingMenu_ = MakeMenu(this, kFilingMenu, QStringLiteral("备案"));
    addRecordAction_ = Entry(filingMenu_, kAddRecordAction, QStringLiteral("添加"));
    editRecordAction_ = Entry(filingMenu_, kEditRecordAction, QStringLiteral("修改"));
    deleteRecordAction_ = Entry(filingMenu_, kDeleteRecordAction, QStringLiteral("删除此记录"));
    Separator(filingMenu_, kFilingMenuLine1);
    checkAllAction_ = Entry(filingMenu_, kCheckAllAction, QStringLiteral("全选"));
    checkNoneAction_ = Entry(filingMenu_, kCheckNoneAction, QStringLiteral("全不选"));
    invertChecksAction_ = Entry(filingMenu_, kInvertChecksAction, QStringLiteral("反选"));
    deleteCheckedAction_ = Entry(filingMenu_, kDeleteCheckedAction, QStringLiteral("删除选中记录"));
    Separator(filingMenu_, kFilingMenuLine2);
    findInFilingAction_ = Entry(filingMenu_, kFindInFilingAction, QStringLiteral("在备案表中查找"));
    pingAction_ = Entry(filingMenu_, kPingAction, QStringLiteral("Ping 此IP"));
    Separator(filingMenu_, kFilingMenuLine3);
    exportFilingAction_ = Entry(filingMenu_, kExportFilingAction, QStringLiteral("导出EXCEL"));
    importWorkbookAction_ = Entry(filingMenu_, kImportWorkbookAction, QStringLiteral("EXCEL导入"));
    Separator(filingMenu_, kFilingMenuLine4);
    backupAction_ = Entry(filingMenu_, kBackupAction, QStringLiteral("数据库备份"));
    restoreAction_ = Entry(filingMenu_, kRestoreAction, QStringLiteral("数据库恢复"));
    compactAction_ = Entry(filingMenu_, kCompactAction, QStringLiteral("数据库压缩"));
    // Beyond the filing table's own entries: the network's memory.
    Separator(filingMenu_, kFilingMenuLine5);
    expectedOnlineAction_ = Entry(filingMenu_, kExpectedOnlineAction, QStringLiteral("应在线"));
    // No initial state is set here, so this entry starts unchecked.
    expectedOnlineAction_->setCheckable(true);
    databaseConnectionAction_ =
        Entry(filingMenu_, kDatabaseConnectionAction, QStringLiteral("数据库连接..."));

    monitorMenu_ = MakeMenu(this, kMonitorMenu, QStringLiteral("监视"));
    // Parenting the submenu to the monitor menu does not place it there; the next line adds it, so
    // "另存为" comes before "打印".
    saveFindingsMenu_ = MakeMenu(monitorMenu_, kSaveFindingsMenu, QStringLiteral("另存为"));
    monitorMenu_->addMenu(saveFindingsMenu_);
    saveFindingsTextAction_ =
        Entry(saveFindingsMenu_, kSaveFindingsTextAction, QStringLiteral("文本(*.TXT)"));
    saveFindingsHtmlAction_ =
        Entry(saveFindingsMenu_, kSaveFindingsHtmlAction, QStringLiteral("网页(*.html)"));
    printFindingsAction_ = Entry(monitorMenu_, kPrintFindingsAction, QStringLiteral("打印"));
    Separator(monitorMenu_, kMonitorMenuLine1);
    incidentsAction_ = Entry(monitorMenu_, kIncidentsAction, QStringLiteral("事件..."));
    reportConflictsAction_ =
        Entry(monitorMenu_, kReportConflictsAction, QStringLiteral("报告IP地址冲突"));
    reportConflictsAction_->setCheckable(true);
    // As with the patient scan, the stored setting sets the first state, with unchecked as the
    // default.
    reportConflictsAction_->setChecked(
        QSettings().value(QStringLiteral("monitor/reportIpConflicts"), false).toBool());
    monitorRangesAction_ = Entry(monitorMenu_, kMonitorRangesAction, QStringLiteral("监控范围..."));
    notifySettingsAction_ =
        Entry(monitorMenu_, kNotifySettingsAction, QStringLiteral("通知设置..."));

    // The tray menu is built like the others but is not added to the menu bar below.
    trayMenu_ = MakeMenu(this, kTrayMenu, QStringLiteral("系统"));
    openWindowAction_ = Entry(trayMenu_, kOpenWindowAction, QStringLiteral("打开主界面"));
    trayAboutAction_ = Entry(trayMenu_, kTrayAboutAction, QStringLiteral("关于"));
    Separator(trayMenu_, kTrayMenuLine);
    exitAction_ = Entry(trayMenu_, kExitAction, QStringLiteral("退出"));

    // Only the first three menus go on the bar, left to right in this order.
    menuBar()->setObjectName(QString::fromLatin1(kMenuBar));
    menuBar()->addMenu(scanMenu_);
    menuBar()->addMenu(filingMenu_);
    menuBar()->addMenu(monitorMenu_);

    // The filter goes on each viewport rather than on the tree itself, because mouse presses over
    // a tree's rows reach its viewport; popUpListMenu compares its argument against these same
    // viewports.
    for (QTreeWidget* list : {scanList_, filingList_, findingsList_})
        list->viewport()->installEventFilter(this);
}

// Maps the list whose viewport was clicked to its menu: scan list to the scan menu, filing list to
// the filing menu, findings list to the monitor menu.
void MainWindow::popUpListMenu(QObject* viewport, const QMouseEvent* event) {
    // Only a right-button press opens a menu; any other button does nothing here.
    if (event->button() != Qt::RightButton) return;
    QMenu* menu = nullptr;
    if (viewport == scanList_->viewport())
        menu = scanMenu_;
    else if (viewport == filingList_->viewport())
        menu = filingMenu_;
    else if (viewport == findingsList_->viewport())
        menu = monitorMenu_;
    // An object that is none of the three viewports leaves menu null and nothing is shown; popup
    // returns at once, and the event's global position is rounded to whole pixels.
    if (menu) menu->popup(event->globalPosition().toPoint());
}

}  // namespace zelvarin
