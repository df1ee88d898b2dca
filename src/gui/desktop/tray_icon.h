#pragma once

#include "core/memory/memory_store.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace zelvarin {

// The notification-area icon: the first minimise adds it and hides the window from the
// screen and the task bar; a left click brings the window back to its last state or hides
// it again; a right click pops up the tray menu. Where no notification area exists, the
// window just minimises. While the window is hidden, a timed monitor run that finds
// something says so once, and the icon shows that findings wait until the window is back.
// Where the run was recorded, the message names only the incidents it opened: each incident is
// announced once, however many runs see it again.
class TrayIcon : public QObject {
    Q_OBJECT
  public:
    struct Services {
        std::function<bool()> available;              // is there a notification area?
        std::function<Qt::WindowStates()> lastState;  // the window's state before minimising
    };

    TrayIcon(QWidget* window, QMenu* trayMenu, QAction* openAction, Services services,
             QObject* parent = nullptr);

    // The icon, once the first minimise added it.
    QSystemTrayIcon* icon() const { return icon_; }
    bool windowHidden() const;
    bool showsWaitingFindings() const { return waiting_; }

  public slots:
    void windowMinimised();
    // 打开主界面: brings the window back, only while it is hidden.
    void restoreWindow();
    void activated(QSystemTrayIcon::ActivationReason reason);
    // The program ends: the icon goes with it.
    void remove();

    // A timed monitor run: its start, the findings it writes, its end.
    void timedRunStarted();
    void findingsWritten(const QStringList& findings);
    void timedRunEnded();
    // A recording of the current run: the incidents it opened.
    void runRecorded(const RecordOutcome& outcome);

  signals:
    // The message about a hidden run's findings has been shown.
    void findingsAnnounced(const QString& message);

  private:
    void showWaiting(bool waiting);

    QPointer<QWidget> window_;
    QPointer<QMenu> menu_;
    Services services_;
    QPointer<QSystemTrayIcon> icon_;
    QIcon alertIcon_;
    bool collecting_ = false;
    QStringList runFindings_;
    bool runRecorded_ = false;
    QStringList runOpened_;
    bool waiting_ = false;
};

// The text of the one message about a hidden run's findings.
QString FindingsWaitingMessage(const QStringList& findings);

}  // namespace zelvarin
