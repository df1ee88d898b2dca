/*
 * Drives delivery of the database outbox. A one-minute timer and deliverNow each start one pass on
 * a pool thread through QtConcurrent; a watcher calls finished on the UI thread, which shows the
 * report in the status bar panel and emits it. Only one pass runs at a time: a request during a
 * pass is remembered and replayed once as a plain pass. Secrets come from the files, overridden by
 * the secret store, which is read once until the settings are saved.
 */
#include "gui/notify/notify_commands.h"

#include "core/filing/database.h"
#include "gui/notify/notify_settings_dialog.h"
#include "gui/notify/secret_store.h"
#include "gui/widgets/status_extras_panel.h"

#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace zelvarin {

namespace {

// A pass never starts new attempts after two minutes, the length of its leases.
constexpr int kWindowBudgetSeconds = 120;
// Our part of the status bar's panel.
const QString kPanelPart = QStringLiteral("alerts");

}  // namespace

NotifyCommands::NotifyCommands(QWidget* window, QStatusBar* statusBar,
                               std::unique_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent), window_(window), secrets_(std::move(secrets)), timer_(new QTimer(this)) {
    panel_ = StatusExtrasPanel::of(statusBar);
    connect(&run_, &QFutureWatcher<DeliveryReport>::finished, this, &NotifyCommands::finished);
    timer_->setInterval(60 * 1000);
    connect(timer_, &QTimer::timeout, this, &NotifyCommands::tick);
    timer_->start();
}

NotifyCommands::~NotifyCommands() {
    // A pass under way finishes on its own thread; its leases keep others away meanwhile.
    run_.disconnect(this);
}

NotifySettingsDialog* NotifyCommands::settingsDialog() const {
    return dialog_;
}

void NotifyCommands::openSettings() {
    if (!dialog_) {
        dialog_ = new NotifySettingsDialog(DefaultSettingsPath(), secrets_.get(), window_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &NotifySettingsDialog::saved, this, [this] {
            // Saved settings may carry new secrets, so the cached ones are forgotten and a pass
            // starts at once.
            secretsLoaded_ = false;
            deliverNow();
        });
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

NotifySecrets NotifyCommands::windowSecrets(const NotifySettings& settings, QString& error) {
    // The store is read only once until the next save; without a store, only the files count.
    if (!secretsLoaded_ && secrets_) {
        stored_.smtpPassword = secrets_->read(kSmtpPasswordKey);
        stored_.webhookSecret = secrets_->read(kWebhookSecretKey).toUtf8();
        secretsLoaded_ = true;
    }
    NotifySecrets secrets;
    // A failure leaves error set and returns what was read so far; start passes that error on to
    // the pass.
    if (!ReadSecretFiles(settings, secrets, error)) return secrets;
    // Non-empty stored values replace those read from the files.
    if (!stored_.smtpPassword.isEmpty()) secrets.smtpPassword = stored_.smtpPassword;
    if (!stored_.webhookSecret.isEmpty()) secrets.webhookSecret = stored_.webhookSecret;
    return secrets;
}

bool NotifyCommands::digestDue(const NotifySettings& settings) const {
    const QTime at = QTime::fromString(settings.digestTime, QStringLiteral("HH:mm"));
    const QDateTime now = QDateTime::currentDateTime();
    // Due once per day, at or after the set time: with 08:30 set and the clock at 08:31, and no
    // digest yet today, it gives true. An empty or malformed time is never due.
    return at.isValid() && lastDigest_ != now.date() && now.time() >= at;
}

void NotifyCommands::deliverNow() {
    start(false);
}

void NotifyCommands::tick() {
    start(digestDue(ReadNotifySettings(DefaultSettingsPath())));
}

void NotifyCommands::start(bool digest) {
    if (run_.isRunning()) {
        // A digest asked for here is not replayed, since the rerun is a plain pass; the next tick
        // asks again because lastDigest_ was not set.
        again_ = true;
        return;
    }
    const NotifySettings settings = ReadNotifySettings(DefaultSettingsPath());
    if (settings.channels().isEmpty()) {
        // With no channel, the panel part is cleared and nothing is sent.
        panel_->setPart(kPanelPart, QString());
        return;
    }
    // Marked before the pass, so later ticks today do not queue a second digest.
    if (digest) lastDigest_ = QDate::currentDate();
    QString problem;
    const NotifySecrets secrets = windowSecrets(settings, problem);
    run_.setFuture(QtConcurrent::run(&DeliverDatabaseOutbox, DatabasePath(), settings, secrets,
                                     problem, digest, kWindowBudgetSeconds));
}

void NotifyCommands::finished() {
    const DeliveryReport report = run_.result();
    // When the database result is false, its description is the reason; otherwise the pass's last
    // error is.
    const QString why = !report.db ? report.db.description() : report.lastError;
    QStringList texts;
    QStringList tips;
    if (report.remaining > 0 || !report.db) {
        QString text = QStringLiteral("待发送通知：%1").arg(report.remaining);
        // The status text keeps at most 60 characters of the reason; the full reason goes to the
        // tooltip.
        if (!why.isEmpty()) text += QStringLiteral("（%1）").arg(why.left(60));
        texts << text;
        if (!why.isEmpty()) tips << why;
    }
    if (report.givenUp > 0) {
        texts << QStringLiteral("已放弃的通知：%1").arg(report.givenUp);
        tips << QStringLiteral("已放弃的通知不再自动重试（zelvarin-cli notify retry 重新排队）：") +
                    report.givenUpReason;
    }
    // With nothing waiting and nothing given up, the part is emptied.
    panel_->setPart(kPanelPart, texts.join(QStringLiteral("  ")), tips.join(u'\n'));
    emit deliveryFinished(report);
    if (again_) {
        again_ = false;
        start(false);
    }
}

}  // namespace zelvarin
