#pragma once

#include "core/layout/main_window_layout.h"
#include "core/scan/local_host.h"
#include "core/scan/probe.h"
#include "core/scan/raw_access.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSystemTrayIcon>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QTreeWidget;

namespace zelvarin {

class AutoMonitor;
class ComparisonCommands;
class DatabaseCommands;
class FilingListPanel;
class FindingsPrintCommand;
class FindingsReportCommands;
class ScanFileCommands;
class ScanListTooltip;
class TrayIcon;
class WorkbookExportCommands;
class WorkbookImportCommand;
class FindCommands;
class IncidentCommands;
class NotifyCommands;
class RegisterWatcher;
struct ScanRunRecord;
class PingCommand;
class ScanController;
class ScanImportCommands;
class SentenceCheckBox;
class SplitterStrip;

// What the main window takes from its surroundings; tests replace these.
struct MainWindowServices {
    // flag true: the local IPv4 address; flag false: the local host name.
    std::function<QString(bool)> localHost = GetMyIp;
    // Makes the probes of a scan; empty for the real network.
    ProbeFactory probeFactory;
    // Length of one "minute" of the monitor interval, in milliseconds.
    int monitorMinuteMs = 60000;
    // Whether the desktop has a notification area to hide the window in.
    std::function<bool()> trayAvailable = QSystemTrayIcon::isSystemTrayAvailable;
    // The program that starts with the session.
    std::function<QString()> executablePath = QCoreApplication::applicationFilePath;
    // Whether ARP frames of our own may be sent; without, the ARP method falls back.
    std::function<RawAccess()> rawArpAccess = [] { return CheckRawAccess(NetrawService::Arp); };
};

// The main window: the scan list with the controls that run a scan, the filing list, the
// findings list with the monitor's controls, the menus and the status bar. It owns and
// wires its parts: the filing list panel, the comparison commands and the automatic
// monitor; main_window_commands.cpp connects every menu entry and button to its part.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(MainWindowServices services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    QTreeWidget* scanList() const { return scanList_; }
    QTreeWidget* filingList() const { return filingList_; }
    QTreeWidget* findingsList() const { return findingsList_; }

    FilingListPanel* filingPanel() const { return filingPanel_; }
    AutoMonitor* monitor() const { return monitor_; }
    TrayIcon* trayIcon() const { return tray_; }

    ScanController* scanController() const { return scan_; }
    bool scanRunning() const;
    bool stopRequested() const;
    // Rows that answered in the last scan.
    int respondCount() const;
    // The window state (normal or maximised) at the end of the last layout; a window
    // coming back from the notification area returns to it.
    Qt::WindowStates lastState() const { return lastState_; }
    int splitterTop() const { return splitterTop_; }  // twips
    MainWindowGeometry currentGeometry() const { return geometry_; }
    bool isScanDriverRunning() const;

  public slots:
    // The scan button and the monitor's timed scan: returns at once, the walk runs on its
    // own thread and ends with scanEnded().
    void runScan();

  signals:
    // A scan has ended on any path (bad range, socket failure, normal end, stop, close).
    void scanEnded();
    // A scan ran to its end (or was stopped): what it saw, for the network's memory.
    void scanCompleted(const ScanRunRecord& run);
    // The window was minimised; no layout runs then.
    void minimised();
    // The window is closing: the monitor's timer is already released.
    void closing();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void layOut();

    // main_window_controls.cpp
    void buildControls();
    void buildScanArea();
    void buildListAreas();
    void buildMonitorPanel();
    void buildStatusBar();
    void setUpListColumns();
    void updateClock();
    void showDatabaseMode();
    // main_window_menus.cpp
    void buildMenus();
    void popUpListMenu(QObject* viewport, const QMouseEvent* event);
    // main_window_commands.cpp
    void buildParts();
    void connectCommands();
    void followTheRegister();
    // main_window_layout.cpp
    void applyGeometry(const MainWindowGeometry& g);
    void placeMonitorRow(const MainWindowGeometry& g);
    void fitIntervalIntoMonitorCaption();
    void onSplitterPressed(Qt::MouseButton button, int y);
    void onSplitterDragged(Qt::MouseButtons buttons, int y);
    void onSplitterReleased(Qt::MouseButton button, int y);
    int outerHeightTwips() const;

    MainWindowServices services_;

    QWidget* client_ = nullptr;  // the client area: all twip positions are relative to it

    // Scan area.
    QWidget* scanPanel_ = nullptr;
    QLineEdit* rangeOctet1_ = nullptr;
    QLineEdit* rangeOctet2_ = nullptr;
    QLineEdit* rangeOctet3_ = nullptr;
    QLineEdit* rangeFirst_ = nullptr;
    QLineEdit* rangeLast_ = nullptr;
    QGroupBox* methodFrame_ = nullptr;
    QRadioButton* udp137Radio_ = nullptr;
    QRadioButton* arpRadio_ = nullptr;
    QRadioButton* netBiosRadio_ = nullptr;
    QCheckBox* showSilentCheck_ = nullptr;
    QPushButton* scanButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* currentAddressLabel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QProgressBar* scanProgress_ = nullptr;
    QLabel* summaryLabel_ = nullptr;

    // Lists, frames and the splitter.
    QLabel* scanListTitle_ = nullptr;
    QLabel* filingListTitle_ = nullptr;
    QFrame* scanListFrame_ = nullptr;
    QFrame* filingListFrame_ = nullptr;
    QFrame* findingsFrame_ = nullptr;
    QTreeWidget* scanList_ = nullptr;
    QTreeWidget* filingList_ = nullptr;
    QTreeWidget* findingsList_ = nullptr;
    SplitterStrip* splitter_ = nullptr;

    // Monitor panel.
    QWidget* monitorPanel_ = nullptr;
    QLabel* filedCountLabel_ = nullptr;
    QCheckBox* filedMacOfIpCheck_ = nullptr;
    QCheckBox* filedIpOfMacCheck_ = nullptr;
    QPushButton* compareSelectedButton_ = nullptr;
    QPushButton* compareAllButton_ = nullptr;
    QCheckBox* clearBeforeCompareCheck_ = nullptr;
    SentenceCheckBox* autoMonitorCheck_ = nullptr;
    QComboBox* intervalCombo_ = nullptr;
    QCheckBox* autostartCheck_ = nullptr;
    QPushButton* aboutButton_ = nullptr;

    QStatusBar* statusBar_ = nullptr;
    QLabel* hostPanel_ = nullptr;
    QLabel* titlePanel_ = nullptr;
    QLabel* datePanel_ = nullptr;
    QLabel* timePanel_ = nullptr;
    QLabel* readOnlyPanel_ = nullptr;
    QTimer* clock_ = nullptr;

    // Menus; the tray menu is not in the menu bar.
    QMenu* scanMenu_ = nullptr;
    QMenu* filingMenu_ = nullptr;
    QMenu* monitorMenu_ = nullptr;
    QMenu* saveFindingsMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* saveScanAction_ = nullptr;
    QAction* loadScanAction_ = nullptr;
    QAction* findInScanAction_ = nullptr;
    QAction* clearScanAction_ = nullptr;
    QAction* exportScanAction_ = nullptr;
    QAction* fileScanRowAction_ = nullptr;
    QAction* fileAllScanRowsAction_ = nullptr;
    QAction* patientScanAction_ = nullptr;
    QAction* addRecordAction_ = nullptr;
    QAction* editRecordAction_ = nullptr;
    QAction* deleteRecordAction_ = nullptr;
    QAction* checkAllAction_ = nullptr;
    QAction* checkNoneAction_ = nullptr;
    QAction* invertChecksAction_ = nullptr;
    QAction* deleteCheckedAction_ = nullptr;
    QAction* findInFilingAction_ = nullptr;
    QAction* pingAction_ = nullptr;
    QAction* exportFilingAction_ = nullptr;
    QAction* importWorkbookAction_ = nullptr;
    QAction* backupAction_ = nullptr;
    QAction* restoreAction_ = nullptr;
    QAction* compactAction_ = nullptr;
    QAction* saveFindingsTextAction_ = nullptr;
    QAction* saveFindingsHtmlAction_ = nullptr;
    QAction* printFindingsAction_ = nullptr;
    QAction* openWindowAction_ = nullptr;
    QAction* trayAboutAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* expectedOnlineAction_ = nullptr;
    QAction* incidentsAction_ = nullptr;
    QAction* reportConflictsAction_ = nullptr;
    QAction* monitorRangesAction_ = nullptr;
    QAction* notifySettingsAction_ = nullptr;
    QAction* databaseConnectionAction_ = nullptr;

    // Parts.
    ScanController* scan_ = nullptr;
    FilingListPanel* filingPanel_ = nullptr;
    ComparisonCommands* comparison_ = nullptr;
    AutoMonitor* monitor_ = nullptr;
    ScanFileCommands* scanFiles_ = nullptr;
    FindingsReportCommands* reports_ = nullptr;
    DatabaseCommands* database_ = nullptr;
    TrayIcon* tray_ = nullptr;
    ScanListTooltip* tooltip_ = nullptr;
    FindingsPrintCommand* print_ = nullptr;
    WorkbookExportCommands* workbooks_ = nullptr;
    WorkbookImportCommand* workbookImport_ = nullptr;
    ScanImportCommands* scanImport_ = nullptr;
    FindCommands* finder_ = nullptr;
    PingCommand* ping_ = nullptr;
    IncidentCommands* incidents_ = nullptr;
    NotifyCommands* notify_ = nullptr;
    RegisterWatcher* registerWatcher_ = nullptr;

    Qt::WindowStates lastState_ = Qt::WindowNoState;
    MainWindowGeometry geometry_;
    int splitterTop_ = window_design::kSplitterStart;
    bool loaded_ = false;
    int intervalComboLeft_ = 0;  // pixels inside the monitor panel, over the caption's blanks
};

}  // namespace zelvarin
