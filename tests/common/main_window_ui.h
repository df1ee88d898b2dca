/*
 * Test helpers that find the main window's widgets, menus and actions by object name and hand
 * tests typed pointers to drive them. Control looks up one child and records a non-fatal failure
 * when it is absent. MainWindowUi runs one lookup per member when it is built, so the window must
 * already have created and named every control. RowWithIp reads a list's top-level rows to find
 * one by IP. The struct holds plain pointers and deletes none of them; the window keeps ownership,
 * and every pointer dangles once the window is destroyed.
 */
#pragma once

#include "gui/main_window/control_names.h"
#include "gui/widgets/splitter_strip.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zelvarin::testing {

// Finds a child of `root` by its object name; a missing one fails the test.
template <typename T>
T* Control(const QObject& root, const char* name) {
    // findChild searches the whole subtree by default, and both the object name and the type must
    // match. A control that exists under this name but has another type also yields null.
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    // EXPECT_NE does not stop the test, so the caller can get null back. The name is streamed into
    // the failure message so that the missing control is identified.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The first row of a scan or filing list whose IP column holds `ip`, or null.
inline QTreeWidgetItem* RowWithIp(QTreeWidget* list, const QString& ip) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == ip) return list->topLevelItem(i);
    // This is also the result for an empty list.
    return nullptr;
}

// The main window's controls, found by their object names, for tests to drive.
struct MainWindowUi {
    // Each member is looked up independently and in declaration order. A missing control therefore
    // fails the test and leaves only that member null, while the others are still filled in. A
    // control added after construction is not picked up; build a new MainWindowUi to see it.
    explicit MainWindowUi(const QObject& window)
        : scanPanel(Control<QWidget>(window, names::kScanPanel)),
          rangeOctet1(Control<QLineEdit>(window, names::kRangeOctet1)),
          rangeDot1(Control<QLabel>(window, names::kRangeDot1)),
          rangeOctet2(Control<QLineEdit>(window, names::kRangeOctet2)),
          rangeDot2(Control<QLabel>(window, names::kRangeDot2)),
          rangeOctet3(Control<QLineEdit>(window, names::kRangeOctet3)),
          rangeDot3(Control<QLabel>(window, names::kRangeDot3)),
          rangeFirst(Control<QLineEdit>(window, names::kRangeFirst)),
          rangeArrow(Control<QLabel>(window, names::kRangeArrow)),
          rangeLast(Control<QLineEdit>(window, names::kRangeLast)),
          methodFrame(Control<QGroupBox>(window, names::kMethodFrame)),
          udp137Radio(Control<QRadioButton>(window, names::kUdp137Radio)),
          arpRadio(Control<QRadioButton>(window, names::kArpRadio)),
          netBiosRadio(Control<QRadioButton>(window, names::kNetBiosRadio)),
          showSilentCheck(Control<QCheckBox>(window, names::kShowSilentCheck)),
          scanButton(Control<QPushButton>(window, names::kScanButton)),
          stopButton(Control<QPushButton>(window, names::kStopButton)),
          currentAddressLabel(Control<QLabel>(window, names::kCurrentAddressLabel)),
          percentLabel(Control<QLabel>(window, names::kPercentLabel)),
          scanProgress(Control<QProgressBar>(window, names::kScanProgress)),
          summaryLabel(Control<QLabel>(window, names::kSummaryLabel)),
          scanListFrame(Control<QFrame>(window, names::kScanListFrame)),
          scanListTitle(Control<QLabel>(window, names::kScanListTitle)),
          scanList(Control<QTreeWidget>(window, names::kScanList)),
          filingListFrame(Control<QFrame>(window, names::kFilingListFrame)),
          filingListTitle(Control<QLabel>(window, names::kFilingListTitle)),
          filingList(Control<QTreeWidget>(window, names::kFilingList)),
          splitter(Control<SplitterStrip>(window, names::kSplitter)),
          findingsFrame(Control<QFrame>(window, names::kFindingsFrame)),
          monitorPanel(Control<QWidget>(window, names::kMonitorPanel)),
          findingsList(Control<QTreeWidget>(window, names::kFindingsList)),
          filedCountLabel(Control<QLabel>(window, names::kFiledCountLabel)),
          filedMacOfIpCheck(Control<QCheckBox>(window, names::kFiledMacOfIpCheck)),
          filedIpOfMacCheck(Control<QCheckBox>(window, names::kFiledIpOfMacCheck)),
          compareSelectedButton(Control<QPushButton>(window, names::kCompareSelectedButton)),
          compareAllButton(Control<QPushButton>(window, names::kCompareAllButton)),
          clearBeforeCompareCheck(Control<QCheckBox>(window, names::kClearBeforeCompareCheck)),
          autoMonitorCheck(Control<QCheckBox>(window, names::kAutoMonitorCheck)),
          intervalCombo(Control<QComboBox>(window, names::kIntervalCombo)),
          autostartCheck(Control<QCheckBox>(window, names::kAutostartCheck)),
          aboutButton(Control<QPushButton>(window, names::kAboutButton)),
          statusBar(Control<QStatusBar>(window, names::kStatusBar)),
          hostPanel(Control<QLabel>(window, names::kHostPanel)),
          titlePanel(Control<QLabel>(window, names::kTitlePanel)),
          datePanel(Control<QLabel>(window, names::kDatePanel)),
          timePanel(Control<QLabel>(window, names::kTimePanel)),
          scanMenu(Control<QMenu>(window, names::kScanMenu)),
          saveScanAction(Control<QAction>(window, names::kSaveScanAction)),
          loadScanAction(Control<QAction>(window, names::kLoadScanAction)),
          findInScanAction(Control<QAction>(window, names::kFindInScanAction)),
          clearScanAction(Control<QAction>(window, names::kClearScanAction)),
          exportScanAction(Control<QAction>(window, names::kExportScanAction)),
          fileScanRowAction(Control<QAction>(window, names::kFileScanRowAction)),
          fileAllScanRowsAction(Control<QAction>(window, names::kFileAllScanRowsAction)),
          patientScanAction(Control<QAction>(window, names::kPatientScanAction)),
          filingMenu(Control<QMenu>(window, names::kFilingMenu)),
          addRecordAction(Control<QAction>(window, names::kAddRecordAction)),
          editRecordAction(Control<QAction>(window, names::kEditRecordAction)),
          deleteRecordAction(Control<QAction>(window, names::kDeleteRecordAction)),
          checkAllAction(Control<QAction>(window, names::kCheckAllAction)),
          checkNoneAction(Control<QAction>(window, names::kCheckNoneAction)),
          invertChecksAction(Control<QAction>(window, names::kInvertChecksAction)),
          deleteCheckedAction(Control<QAction>(window, names::kDeleteCheckedAction)),
          findInFilingAction(Control<QAction>(window, names::kFindInFilingAction)),
          pingAction(Control<QAction>(window, names::kPingAction)),
          exportFilingAction(Control<QAction>(window, names::kExportFilingAction)),
          importWorkbookAction(Control<QAction>(window, names::kImportWorkbookAction)),
          backupAction(Control<QAction>(window, names::kBackupAction)),
          restoreAction(Control<QAction>(window, names::kRestoreAction)),
          compactAction(Control<QAction>(window, names::kCompactAction)),
          monitorMenu(Control<QMenu>(window, names::kMonitorMenu)),
          saveFindingsMenu(Control<QMenu>(window, names::kSaveFindingsMenu)),
          saveFindingsTextAction(Control<QAction>(window, names::kSaveFindingsTextAction)),
          saveFindingsHtmlAction(Control<QAction>(window, names::kSaveFindingsHtmlAction)),
          printFindingsAction(Control<QAction>(window, names::kPrintFindingsAction)),
          trayMenu(Control<QMenu>(window, names::kTrayMenu)),
          openWindowAction(Control<QAction>(window, names::kOpenWindowAction)),
          trayAboutAction(Control<QAction>(window, names::kTrayAboutAction)),
          exitAction(Control<QAction>(window, names::kExitAction)) {}

    // The top-level container of the scan controls. The tests locate it like every other member,
    // by object name alone.
    QWidget* scanPanel;
    // The address range is split across separate fields: three octet edits joined by dot labels,
    // followed by the first and last host fields around an arrow label. Tests type into the edits
    // and read the labels.
    QLineEdit* rangeOctet1;
    QLabel* rangeDot1;
    QLineEdit* rangeOctet2;
    QLabel* rangeDot2;
    QLineEdit* rangeOctet3;
    QLabel* rangeDot3;
    QLineEdit* rangeFirst;
    QLabel* rangeArrow;
    QLineEdit* rangeLast;
    // The group box that holds the three scan-method radio buttons below.
    QGroupBox* methodFrame;
    QRadioButton* udp137Radio;
    QRadioButton* arpRadio;
    QRadioButton* netBiosRadio;
    QCheckBox* showSilentCheck;
    QPushButton* scanButton;
    QPushButton* stopButton;
    QLabel* currentAddressLabel;
    QLabel* percentLabel;
    QProgressBar* scanProgress;
    QLabel* summaryLabel;
    QFrame* scanListFrame;
    QLabel* scanListTitle;
    // RowWithIp reads column 1 of this list, and of the filing list below, as the IP column.
    QTreeWidget* scanList;
    QFrame* filingListFrame;
    QLabel* filingListTitle;
    QTreeWidget* filingList;
    // This is the project's own widget type, so findChild's type check must recognise it as a
    // SplitterStrip for the lookup to succeed.
    SplitterStrip* splitter;
    QFrame* findingsFrame;
    QWidget* monitorPanel;
    // The list of comparison results, inside the monitor panel's findings frame.
    QTreeWidget* findingsList;
    QLabel* filedCountLabel;
    // Found by object name like the other controls, so the comment's wording plays no part in the
    // lookup.
    QCheckBox* filedMacOfIpCheck;  // 以MAC为准
    QCheckBox* filedIpOfMacCheck;  // 以IP为准
    QPushButton* compareSelectedButton;
    QPushButton* compareAllButton;
    QCheckBox* clearBeforeCompareCheck;
    QCheckBox* autoMonitorCheck;
    QComboBox* intervalCombo;
    QCheckBox* autostartCheck;
    QPushButton* aboutButton;
    // The status bar's host, title, date and time panels follow as separate labels, each found
    // under its own name rather than through the status bar.
    QStatusBar* statusBar;
    QLabel* hostPanel;
    QLabel* titlePanel;
    QLabel* datePanel;
    QLabel* timePanel;
    // Menus and their actions are found through the same QObject child search as widgets. They are
    // only found if they are descendants of the window passed to the constructor.
    QMenu* scanMenu;
    QAction* saveScanAction;
    QAction* loadScanAction;
    QAction* findInScanAction;
    QAction* clearScanAction;
    QAction* exportScanAction;
    QAction* fileScanRowAction;
    QAction* fileAllScanRowsAction;
    QAction* patientScanAction;
    QMenu* filingMenu;
    QAction* addRecordAction;
    QAction* editRecordAction;
    QAction* deleteRecordAction;
    QAction* checkAllAction;
    QAction* checkNoneAction;
    QAction* invertChecksAction;
    QAction* deleteCheckedAction;
    QAction* findInFilingAction;
    QAction* pingAction;
    QAction* exportFilingAction;
    QAction* importWorkbookAction;
    QAction* backupAction;
    QAction* restoreAction;
    QAction* compactAction;
    // The monitor menu has a submenu for saving findings, whose text and HTML actions follow it.
    QMenu* monitorMenu;
    QMenu* saveFindingsMenu;
    QAction* saveFindingsTextAction;
    QAction* saveFindingsHtmlAction;
    QAction* printFindingsAction;
    // The tray menu's actions are looked up through the window as well, so the tray menu must be
    // parented under the window for them to be found.
    QMenu* trayMenu;
    QAction* openWindowAction;
    QAction* trayAboutAction;
    // The last member. Adding a control means adding both a field here and a matching initializer
    // in the constructor, in the same order, to keep the lookups in declaration order.
    QAction* exitAction;
};

}  // namespace zelvarin::testing
