#pragma once

#include "core/layout/form1_layout_math.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QTreeWidget;

namespace zelvarin {

class ScanDriver;
class SplitterStrip;
struct ScanRow;

// The main window: the scan list and the controls that run a scan, the filing list, the
// monitor panel, the menus and the status bar.
//
// How the other parts of the program attach (set before the window is first shown):
// - Every control is a public member named as its objectName; menu entries are QActions
//   (JSmenu1 is a QMenu). Entries whose commands live elsewhere are connected there.
// - onLoadCreateTimer: Load step 1, creates the monitor timer ArTimer.
// - onLoadFillFilingList: Load step 8, addLIST.
// - onLoadArmMonitor: Load step 10, ArTimer's Interval from Combo1 and Enable from Check4.
// - setMonitorTimerEnabled: ArTimer.Enable; false when a scan starts, true when a scan ends
//   with Check4 checked.
// - scanEnded(): emitted when a scan has ended on any path (RunScan returns at once: the
//   walk runs on another thread). A timed run compares after this signal.
// - onMinimised: the window was minimised (notification icon); no layout runs then.
// - onUnload: the window is closing (release ArTimer, remove the notification icon).
// - getMyIp: where Load asks for the local address and name (tests replace it).
// - scanDriver(): the driver of RunScan; tests give it fake probes.
// - LastState: the window state at the end of the last layout, to restore after a minimise.
class Form1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The Load steps; runs once, before the window is first shown.
    void Load();
    // Command1's Click and the timed scan.
    void RunScan();
    // The window's Resize handling: lays out the lists, the splitter and the panels.
    void Layout();

    bool StopRequest() const;
    ScanDriver* scanDriver() const { return driver_; }
    int splitterTop() const { return splitterTop_; }  // PicMove's top, twips
    Form1Geometry currentGeometry() const { return geometry_; }

    // Scan state.
    bool ScanRunning = false;
    qint16 RespondCount = 0;
    Qt::WindowStates LastState = Qt::WindowNoState;

    std::function<QString(bool)> getMyIp;
    std::function<void()> onLoadCreateTimer;
    std::function<void()> onLoadFillFilingList;
    std::function<void()> onLoadArmMonitor;
    std::function<void(bool)> setMonitorTimerEnabled;
    std::function<void()> onMinimised;
    std::function<void()> onUnload;

    // Scan area.
    QWidget* Picture1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLabel* Label3[3] = {};
    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1[4] = {};  // indices 0, 1 and 3; there is no Option1(2)
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label5 = nullptr;

    // Lists, frames and the splitter.
    QLabel* Label6[2] = {};
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Shape3 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QTreeWidget* ListView3 = nullptr;
    SplitterStrip* PicMove = nullptr;

    // Monitor panel.
    QWidget* Picture2 = nullptr;
    QLabel* labDQJL = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QCheckBox* Check6 = nullptr;
    QPushButton* Command5 = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[4] = {};  // Panels(1) to Panels(4)

    // Menus. SYSmemu is not in the menu bar: the notification icon pops it up.
    QMenu* SMmenu = nullptr;
    QMenu* BAmenu = nullptr;
    QMenu* JSmenu = nullptr;
    QMenu* JSmenu1 = nullptr;
    QMenu* SYSmemu = nullptr;
    QAction* SMmenu3 = nullptr;
    QAction* SMmenu1 = nullptr;
    QAction* smline = nullptr;
    QAction* SMmenu2 = nullptr;
    QAction* SMmenu6 = nullptr;
    QAction* SMmenu7 = nullptr;
    QAction* smline1 = nullptr;
    QAction* SMmenu4 = nullptr;
    QAction* SMmenu5 = nullptr;
    QAction* BAmenu1 = nullptr;
    QAction* BAmenu2 = nullptr;
    QAction* BAmenu3 = nullptr;
    QAction* BAmenu14 = nullptr;
    QAction* BAmenu15 = nullptr;
    QAction* BAmenu16 = nullptr;
    QAction* BAmenu17 = nullptr;
    QAction* BAmenu18 = nullptr;
    QAction* BAmenu4 = nullptr;
    QAction* BAmenu5 = nullptr;
    QAction* BAmenu13 = nullptr;
    QAction* BAmenu12 = nullptr;
    QAction* BAmenu6 = nullptr;
    QAction* BAmenu7 = nullptr;
    QAction* BAmenu8 = nullptr;
    QAction* BAmenu9 = nullptr;
    QAction* BAmenu10 = nullptr;
    QAction* BAmenu11 = nullptr;
    QAction* JSmenu12 = nullptr;
    QAction* JSmenu13 = nullptr;
    QAction* JSmenu2 = nullptr;
    QAction* SYSmenu1 = nullptr;
    QAction* SYSmenu2 = nullptr;
    QAction* SYSmenu3 = nullptr;
    QAction* SYSmenu4 = nullptr;

  signals:
    void scanEnded();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // form1_controls.cpp
    void buildControls();
    void buildScanArea();
    void buildListAreas();
    void buildMonitorPanel();
    void buildStatusBar();
    void setUpListColumns();
    void updateClock();
    // form1_menus.cpp
    void buildMenus();
    void popUpListMenu(QObject* viewport, const QMouseEvent* event);
    // form1_layout.cpp
    void applyGeometry(const Form1Geometry& g);
    void placeMonitorRow(const Form1Geometry& g);
    void fitCombo1IntoCheck4();
    void PicMove_MouseDown(Qt::MouseButton button, int y);
    void PicMove_MouseMove(Qt::MouseButtons buttons, int y);
    void PicMove_MouseUp(Qt::MouseButton button, int y);
    int outerHeightTwips() const;
    // form1_scan.cpp
    void connectDriver();
    void showScanAddress(const QString& address);
    void showScanProgress(int percent);
    void addScanRow(const ScanRow& row);
    void scanFinished(int probed, int responded, const QString& summary, bool started);
    void EndScan();
    void TellOnceWhenArpFallsBack();

    QWidget* client_ = nullptr;  // the client area: all twip positions are relative to it
    ScanDriver* driver_ = nullptr;
    QTimer* clock_ = nullptr;
    Form1Geometry geometry_;
    int splitterTop_ = form1design::kSplitterStart;
    bool loaded_ = false;
    int combo1Left_ = 0;  // pixels inside Picture2, over the blanks of Check4's caption
};

}  // namespace zelvarin
