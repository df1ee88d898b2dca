/*
 * Builds the main window's controls, menus and scan driver, runs the Load steps once on first
 * show, and stops a running scan on close. Load calls the optional hooks in a fixed order around
 * filling the status panel, the range octets and the interval combo. Layout runs when the client
 * area resizes, through the event filter, and when the window state changes.
 */
#include "gui/main_window/form1.h"

#include "core/scan/local_host.h"
#include "core/scan/scan_driver.h"
#include "gui/main_window/image_list.h"
#include "gui/widgets/fixed_border.h"
#include "gui/widgets/list_view_helpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

namespace zelvarin {

// getMyIp defaults to GetMyIp; tests may replace it before the first show.
Form1::Form1(QWidget* parent) : QMainWindow(parent), getMyIp(GetMyIp) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zelvarin"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Form1Client"));
    setCentralWidget(client_);

    buildControls();
    buildMenus();
    driver_ = new ScanDriver(this);
    connectDriver();
    // With the filter on the client area, its Resize events trigger Layout, and mouse releases on
    // watched objects reach popUpListMenu.
    client_->installEventFilter(this);

    resize(786, 525);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

Form1::~Form1() {
    // The walk must not outlive the window it reports to.
    delete driver_;
    driver_ = nullptr;
}

void Form1::Load() {
    // Later show events, such as a restore after a minimise, skip the Load steps.
    if (loaded_) return;
    loaded_ = true;

    if (onLoadCreateTimer) onLoadCreateTimer();

    const QString address = getMyIp ? getMyIp(true) : QString();
    const QString name = getMyIp ? getMyIp(false) : QString();
    StatusPanel[0]->setText(QStringLiteral("本机IP:") + address + QStringLiteral(" ;计算机名:") +
                            name);

    // Without a local address the range keeps its 192.168.0 defaults.
    const QStringList parts = address.split(u'.');
    if (parts.size() >= 3) {
        Text2->setText(parts[0]);
        Text3->setText(parts[1]);
        Text4->setText(parts[2]);
    }

    setUpListColumns();

    if (onLoadFillFilingList) onLoadFillFilingList();

    Combo1->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                      QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"),
                      QStringLiteral("90"), QStringLiteral("120")});
    // Index 0 selects 5 minutes; the combo is filled before onLoadArmMonitor reads the interval.
    Combo1->setCurrentIndex(0);

    // This hook runs last because it reads Combo1 and Check4, which must already be set.
    if (onLoadArmMonitor) onLoadArmMonitor();
}

void Form1::showEvent(QShowEvent* event) {
    Load();
    KeepBorderFixed(this);
    QMainWindow::showEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (driver_->isRunning()) {
        // Nothing the walk still has in flight may reach a closing window.
        driver_->disconnect(this);
        driver_->abandon();
        // Queued calls already posted to the driver are delivered now, while it is still
        // disconnected.
        QCoreApplication::sendPostedEvents(driver_, QEvent::MetaCall);
        // Reconnecting keeps the driver usable; EndScan then restores the idle scan state.
        connectDriver();
        EndScan();
    }
    if (onUnload) onUnload();
    QMainWindow::closeEvent(event);
}

void Form1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising, maximising or restoring lays the window out again.
    if (event->type() == QEvent::WindowStateChange) Layout();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) Layout();
    if (event->type() == QEvent::MouseButtonRelease)
        popUpListMenu(watched, static_cast<QMouseEvent*>(event));
    // No event is consumed; each is always passed on to the base class.
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace zelvarin
