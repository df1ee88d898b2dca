#pragma once

#include "core/notify/notify_sender.h"

#include <QDate>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <memory>

class QStatusBar;
class QTimer;
class QWidget;

namespace zelvarin {

class NotifySettingsDialog;
class SecretStore;
class StatusExtrasPanel;

// The window's part for alerts: opens 通知设置..., empties the outbox of the window's database
// off the UI thread after each recording and every minute (what is due), queues the daily
// digest at its time, and shows in the status bar's panel of ours how many messages wait and
// why, and how many were given up.
class NotifyCommands : public QObject {
    Q_OBJECT
  public:
    NotifyCommands(QWidget* window, QStatusBar* statusBar, std::unique_ptr<SecretStore> secrets,
                   QObject* parent = nullptr);
    ~NotifyCommands() override;

    NotifySettingsDialog* settingsDialog() const;
    bool delivering() const { return run_.isRunning(); }

  public slots:
    void openSettings();
    // After a recording: send what it queued now.
    void deliverNow();
    // Every minute: what is due after its backoff, and the digest once its time has come.
    void tick();

  signals:
    void deliveryFinished(const DeliveryReport& report);

  private:
    void start(bool digest);
    void finished();
    NotifySecrets windowSecrets(const NotifySettings& settings, QString& error);
    bool digestDue(const NotifySettings& settings) const;

    QWidget* window_;
    StatusExtrasPanel* panel_;
    std::unique_ptr<SecretStore> secrets_;
    bool secretsLoaded_ = false;
    NotifySecrets stored_;
    QTimer* timer_;
    QFutureWatcher<DeliveryReport> run_;
    bool again_ = false;
    QDate lastDigest_;
    QPointer<NotifySettingsDialog> dialog_;
};

}  // namespace zelvarin
