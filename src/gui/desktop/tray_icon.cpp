#include "gui/desktop/tray_icon.h"

#include "core/notify/notify_message.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

namespace zelvarin {

namespace {

// The window's icon with a red dot in its corner: findings are waiting.
QIcon AlertIcon(const QIcon& base) {
    QIcon alert;
    for (int size : {16, 22, 32}) {
        QPixmap pixmap = base.pixmap(size, size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, size / 16.0));
        p.setBrush(QColor(0xd0, 0x10, 0x10));
        const double r = size * 0.22;
        p.drawEllipse(QPointF(size - r - 0.5, r + 0.5), r, r);
        p.end();
        alert.addPixmap(pixmap);
    }
    return alert;
}

}  // namespace

QString FindingsWaitingMessage(const QStringList& findings) {
    return QStringLiteral("发现%1条异常").arg(findings.size()) + QStringLiteral("：\n") +
           findings.value(0);
}

TrayIcon::TrayIcon(QWidget* window, QMenu* trayMenu, QAction* openAction, Services services,
                   QObject* parent)
    : QObject(parent), window_(window), menu_(trayMenu), services_(std::move(services)) {
    // The default entry, drawn bold.
    QFont bold = openAction->font();
    bold.setBold(true);
    openAction->setFont(bold);
    trayMenu->setDefaultAction(openAction);
}

bool TrayIcon::windowHidden() const {
    return window_ && (!window_->isVisible() || window_->isMinimized());
}

void TrayIcon::windowMinimised() {
    if (!window_ || !services_.available()) return;  // minimised as usual, in the task bar
    if (!icon_) {
        icon_ = new QSystemTrayIcon(window_->windowIcon(), this);
        icon_->setToolTip(QStringLiteral("Zelvarin正在运行"));
        icon_->setContextMenu(menu_);
        alertIcon_ = AlertIcon(window_->windowIcon());
        connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
        icon_->show();
    }
    // Hidden, the window leaves the task bar too. Later, not now: showMinimized() makes the
    // window visible again right after the state change that brought us here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (window_ && window_->isMinimized()) window_->hide();
        },
        Qt::QueuedConnection);
}

void TrayIcon::restoreWindow() {
    if (!windowHidden()) return;
    window_->setWindowState(services_.lastState());
    window_->show();
    window_->raise();
    window_->activateWindow();
    showWaiting(false);
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger || !window_) return;
    if (windowHidden())
        restoreWindow();
    else
        window_->showMinimized();
}

void TrayIcon::remove() {
    delete icon_.data();
}

void TrayIcon::timedRunStarted() {
    collecting_ = true;
    runFindings_.clear();
    runRecorded_ = false;
    runOpened_.clear();
}

void TrayIcon::runRecorded(const RecordOutcome& outcome) {
    if (!collecting_) return;
    runRecorded_ = true;
    for (const Incident& i : outcome.opened) runOpened_ << IncidentFindingText(i);
}

void TrayIcon::findingsWritten(const QStringList& findings) {
    if (collecting_) runFindings_ += findings;
}

void TrayIcon::timedRunEnded() {
    collecting_ = false;
    // One message a run, and only while nobody is looking at the window; a recorded run speaks
    // of what it newly opened only.
    const QStringList news = runRecorded_ ? runOpened_ : runFindings_;
    if (news.isEmpty() || !icon_ || !windowHidden()) return;
    const QString message = FindingsWaitingMessage(news);
    icon_->showMessage(QStringLiteral("Zelvarin"), message, QSystemTrayIcon::Warning);
    showWaiting(true);
    emit findingsAnnounced(message);
}

void TrayIcon::showWaiting(bool waiting) {
    waiting_ = waiting && icon_;
    if (icon_) icon_->setIcon(waiting_ ? alertIcon_ : window_->windowIcon());
}

}  // namespace zelvarin
