#pragma once

#include "core/notify/notify_sender.h"
#include "core/notify/notify_settings.h"

#include <QDialog>
#include <QFutureWatcher>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvarin {

class SecretStore;

// 通知设置: the [notify] keys of the settings file, the secrets (kept in the secret store,
// never shown again), and 发送测试, which tries each channel set with what the fields say now.
class NotifySettingsDialog : public QDialog {
    Q_OBJECT
  public:
    NotifySettingsDialog(QString settingsPath, SecretStore* secrets, QWidget* parent = nullptr);

    // The settings as the fields give them.
    NotifySettings fieldSettings() const;

  public slots:
    void accept() override;
    void sendTest();

  signals:
    void saved();

  private:
    QLineEdit* addField(const char* name, const QString& value, const QString& placeholder = {});
    // The secrets for a test: typed ones first, then the stored ones, then the *_file keys.
    bool testSecrets(const NotifySettings& settings, NotifySecrets& secrets, QString& error);
    void showTestResults();

    QString settingsPath_;
    SecretStore* secrets_;
    QLineEdit* kinds_ = nullptr;
    QLineEdit* mailTo_ = nullptr;
    QLineEdit* mailFrom_ = nullptr;
    QLineEdit* smtpUrl_ = nullptr;
    QLineEdit* smtpUser_ = nullptr;
    QLineEdit* smtpPassword_ = nullptr;
    QLineEdit* smtpPasswordFile_ = nullptr;
    QLineEdit* webhookUrl_ = nullptr;
    QLineEdit* webhookSecret_ = nullptr;
    QLineEdit* webhookSecretFile_ = nullptr;
    QLineEdit* command_ = nullptr;
    QLineEdit* digestTime_ = nullptr;
    QLineEdit* caFile_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QLabel* testResults_ = nullptr;
    QFutureWatcher<QVector<ChannelTest>> testRun_;
};

// How the window names a channel: 邮件, Webhook, 命令.
QString ChannelText(const QString& channel);

}  // namespace zelvarin
