/*
 * The main window: it builds its controls, menus and parts in the constructor, and lays them out
 * whenever the client area resizes or the window state changes. The same event filter passes
 * right-button releases from the list viewports on to the pop-up menus. load runs the start-up
 * steps once, on the first show: the monitor timer, the local host panel, the default range, the
 * list columns, the filing list, the database watcher and the interval choices. The scan state
 * queries and runScan delegate to scan_. On close, the scan is abandoned and the timer released
 * before closing is emitted.
 */
#include "gui/main_window/main_window.h"

#include "core/filing/database.h"
#include "core/filing/register_watcher.h"
#include "gui/filing/filing_list_panel.h"
#include "gui/main_window/control_names.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/scan/scan_controller.h"
#include "gui/widgets/list_images.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

namespace zelvarin {

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    setObjectName(QString::fromLatin1(names::kMainWindow));
    setWindowTitle(QStringLiteral("Zelvarin"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    client_ = new QWidget(this);
    client_->setObjectName(QString::fromLatin1(names::kClientArea));
    setCentralWidget(client_);

    buildControls();
    buildMenus();
    buildParts();
    connectCommands();
    client_->installEventFilter(this);

    // The design size is the smallest that holds every control; larger, the lists grow.
    setMinimumSize(786, 525);
    resize(786, 525);
    // Centres the window on its screen's available area, and only when a screen is known.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() {
    // The walk must not outlive the window it reports to.
    delete scan_;
    scan_ = nullptr;
}

// The start-up steps, in their order; runs once, before the window is first shown.
void MainWindow::load() {
    // showEvent runs on every show, for example after the window was hidden; this flag keeps the
    // start-up steps to the first one.
    if (loaded_) return;
    loaded_ = true;

    monitor_->createTimer();

    // Without a localHost service, both the address and the name stay empty.
    const QString address = services_.localHost ? services_.localHost(true) : QString();
    const QString name = services_.localHost ? services_.localHost(false) : QString();
    hostPanel_->setText(QStringLiteral("本机IP:") + address + QStringLiteral(" ;计算机名:") + name);

    // Without a local address the range keeps its 192.168.0 defaults.
    const QStringList parts = address.split(u'.');
    if (parts.size() >= 3) {
        rangeOctet1_->setText(parts[0]);
        rangeOctet2_->setText(parts[1]);
        rangeOctet3_->setText(parts[2]);
    }

    setUpListColumns();

    filingPanel_->reload();
    registerWatcher_->watch(DatabasePath());

    // The choices are minutes from 5 to 120, and index 0 selects 5.
    intervalCombo_->addItems({QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                              QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"),
                              QStringLiteral("90"), QStringLiteral("120")});
    intervalCombo_->setCurrentIndex(0);

    monitor_->armAtStart();
}

void MainWindow::showEvent(QShowEvent* event) {
    load();
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The scan is abandoned before the timer goes, so neither can report into a closing window.
    scan_->abandon();
    // No tick after the window closed.
    monitor_->releaseTimer();
    emit closing();
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The base class handles the event first, so layOut sees the new window state.
    if (event->type() == QEvent::WindowStateChange) layOut();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Layout follows every resize of the client area. The base result is returned, so filtered
    // events still reach their targets.
    if (watched == client_ && event->type() == QEvent::Resize) layOut();
    if (event->type() == QEvent::MouseButtonRelease)
        popUpListMenu(watched, static_cast<QMouseEvent*>(event));
    return QMainWindow::eventFilter(watched, event);
}

// Each of these queries and runScan hands the call to scan_.
bool MainWindow::isScanDriverRunning() const {
    return scan_->isWalkRunning();
}

bool MainWindow::scanRunning() const {
    return scan_->running();
}

bool MainWindow::stopRequested() const {
    return scan_->stopRequested();
}

int MainWindow::respondCount() const {
    return scan_->respondCount();
}

void MainWindow::runScan() {
    scan_->run();
}

}  // namespace zelvarin
