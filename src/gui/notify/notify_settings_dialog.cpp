/*
 * Builds the notification settings window, saves what it shows and sends test messages through the
 * channels it describes. The constructor reads the settings file once to fill the fields. The two
 * secret fields always start empty and show a placeholder when the store already holds a value.
 * fieldSettings lays the fields over a fresh read of the file. accept checks the fields, writes
 * any typed secrets, then writes the file. sendTest hands a copy of the settings and secrets to a
 * pool thread, and the testRun_ watcher calls showTestResults back on the UI thread.
 */
#include "gui/notify/notify_settings_dialog.h"

#include "core/memory/memory_database.h"
#include "gui/notify/notify_names.h"
#include "gui/notify/secret_store.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace zelvarin {

namespace {

// Splits on commas, trims each part and drops blank ones, so " a@x, ,b@y," gives ["a@x", "b@y"];
// the join(u',') in the constructor is its inverse.
QStringList CommaList(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) out << part.trimmed();
    return out;
}

// Shown in a secret field only when the store already has that secret, so an empty field still
// tells the user something is saved.
const QString kStoredPlaceholder = QStringLiteral("（已保存在密钥存储中，留空则不变）");

}  // namespace

// Any name other than mail or command, unknown ones included, is shown as Webhook.
QString ChannelText(const QString& channel) {
    if (channel == QLatin1String("mail")) return QStringLiteral("邮件");
    if (channel == QLatin1String("command")) return QStringLiteral("命令");
    return QStringLiteral("Webhook");
}

NotifySettingsDialog::NotifySettingsDialog(QString settingsPath, SecretStore* secrets,
                                           QWidget* parent)
    : QDialog(parent), settingsPath_(std::move(settingsPath)), secrets_(secrets) {
    using namespace names;
    setObjectName(QString::fromLatin1(kNotifySettingsDialog));
    setWindowTitle(QStringLiteral("通知设置"));
    const NotifySettings s = ReadNotifySettings(settingsPath_);
    // Null store or an empty read both give no placeholder; with KeychainSecretStore each call can
    // wait up to 10 s, and this runs twice while the window is built.
    const auto secretPlaceholder = [this](const QString& key) {
        return secrets_ && !secrets_->read(key).isEmpty() ? kStoredPlaceholder : QString();
    };

    auto* layout = new QVBoxLayout(this);
    // Each call appends a new group box to the outer layout, so groups appear in call order; the
    // returned form is where that group's rows go.
    const auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        layout->addWidget(box);
        return form;
    };
    QFormLayout* f = group(QStringLiteral("事件"));
    kinds_ = addField(kNotifyKindsEdit, s.kinds.join(u','), QStringLiteral("留空：全部类型"));
    f->addRow(QStringLiteral("事件类型："), kinds_);
    digestTime_ =
        addField(kNotifyDigestTimeEdit, s.digestTime, QStringLiteral("HH:MM，留空：不发送"));
    f->addRow(QStringLiteral("每日汇总时间："), digestTime_);

    f = group(QStringLiteral("邮件"));
    mailTo_ =
        addField(kNotifyMailToEdit, s.mailTo.join(u','), QStringLiteral("多个地址用逗号分隔"));
    f->addRow(QStringLiteral("收件人："), mailTo_);
    mailFrom_ = addField(kNotifyMailFromEdit, s.mailFrom);
    f->addRow(QStringLiteral("发件人："), mailFrom_);
    smtpUrl_ =
        addField(kNotifySmtpUrlEdit, s.smtpUrl, QStringLiteral("smtps://主机 或 smtp://主机:587"));
    f->addRow(QStringLiteral("SMTP服务器："), smtpUrl_);
    smtpUser_ = addField(kNotifySmtpUserEdit, s.smtpUser);
    f->addRow(QStringLiteral("用户名："), smtpUser_);
    // The stored secret is never loaded into the widget; only text the user types here is ever
    // written back.
    smtpPassword_ =
        addField(kNotifySmtpPasswordEdit, QString(), secretPlaceholder(kSmtpPasswordKey));
    smtpPassword_->setEchoMode(QLineEdit::Password);
    f->addRow(QStringLiteral("密码："), smtpPassword_);
    smtpPasswordFile_ = addField(kNotifySmtpPasswordFileEdit, s.smtpPasswordFile);
    f->addRow(QStringLiteral("密码文件："), smtpPasswordFile_);

    f = group(QStringLiteral("Webhook"));
    webhookUrl_ = addField(kNotifyWebhookUrlEdit, s.webhookUrl, QStringLiteral("https://..."));
    f->addRow(QStringLiteral("Webhook地址："), webhookUrl_);
    webhookSecret_ =
        addField(kNotifyWebhookSecretEdit, QString(), secretPlaceholder(kWebhookSecretKey));
    webhookSecret_->setEchoMode(QLineEdit::Password);
    f->addRow(QStringLiteral("签名密钥："), webhookSecret_);
    webhookSecretFile_ = addField(kNotifyWebhookSecretFileEdit, s.webhookSecretFile);
    f->addRow(QStringLiteral("密钥文件："), webhookSecretFile_);

    f = group(QStringLiteral("命令与证书"));
    command_ = addField(kNotifyCommandEdit, s.command, QStringLiteral("程序及参数（不经过shell）"));
    f->addRow(QStringLiteral("命令："), command_);
    caFile_ = addField(kNotifyCaFileEdit, s.caFile, QStringLiteral("可选：额外信任的CA证书"));
    f->addRow(QStringLiteral("CA证书文件："), caFile_);

    // One label column through all the groups, so that the fields line up.
    QList<QWidget*> labels;
    // The forms are children of the group boxes, not of this dialog, so this relies on
    // findChildren searching recursively. Every label then gets the widest label's hint as its
    // minimum; widths 60 and 90 both become 90.
    for (QFormLayout* form : findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole))
                labels << label->widget();
    int labelWidth = 0;
    for (QWidget* label : labels) labelWidth = qMax(labelWidth, label->sizeHint().width());
    for (QWidget* label : labels) label->setMinimumWidth(labelWidth);

    auto* testRow = new QHBoxLayout;
    testButton_ = new QPushButton(QStringLiteral("发送测试"), this);
    testButton_->setObjectName(QString::fromLatin1(kNotifyTestButton));
    testResults_ = new QLabel(this);
    testResults_->setObjectName(QString::fromLatin1(kNotifyTestResults));
    testResults_->setWordWrap(true);
    testRow->addWidget(testButton_, 0, Qt::AlignTop);
    testRow->addWidget(testResults_, 1);
    layout->addLayout(testRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QString::fromLatin1(kNotifyButtons));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &NotifySettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(testButton_, &QPushButton::clicked, this, &NotifySettingsDialog::sendTest);
    // The watcher is a member, so finished arrives on the UI thread after the pool thread returns.
    connect(&testRun_, &QFutureWatcher<QVector<ChannelTest>>::finished, this,
            &NotifySettingsDialog::showTestResults);
    setMinimumWidth(480);
}

// Only creates and names the edit, parented to the dialog; the caller places it with addRow.
QLineEdit* NotifySettingsDialog::addField(const char* name, const QString& value,
                                          const QString& placeholder) {
    auto* edit = new QLineEdit(value, this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Neither secret field is read here; secrets reach the store only through accept and reach a test
// only through testSecrets.
NotifySettings NotifySettingsDialog::fieldSettings() const {
    // Keys the window shows no field for are kept as the file has them.
    NotifySettings s = ReadNotifySettings(settingsPath_);
    s.kinds = CommaList(kinds_->text());
    s.mailTo = CommaList(mailTo_->text());
    s.mailFrom = mailFrom_->text().trimmed();
    s.smtpUrl = smtpUrl_->text().trimmed();
    s.smtpUser = smtpUser_->text().trimmed();
    s.smtpPasswordFile = smtpPasswordFile_->text().trimmed();
    s.webhookUrl = webhookUrl_->text().trimmed();
    s.webhookSecretFile = webhookSecretFile_->text().trimmed();
    s.command = command_->text().trimmed();
    s.digestTime = digestTime_->text().trimmed();
    s.caFile = caFile_->text().trimmed();
    return s;
}

// Nothing is written until the time check passes, and the file is written only after every typed
// secret is stored, so a failure leaves the window open.
void NotifySettingsDialog::accept() {
    const NotifySettings s = fieldSettings();
    if (!s.digestTime.isEmpty() &&
        !QTime::fromString(s.digestTime, QStringLiteral("HH:mm")).isValid()) {
        testResults_->setText(QStringLiteral("每日汇总时间应为 HH:MM，例如 08:30"));
        digestTime_->setFocus();
        return;
    }
    QString error;
    const std::pair<QLineEdit*, QString> typed[] = {{smtpPassword_, kSmtpPasswordKey},
                                                    {webhookSecret_, kWebhookSecretKey}};
    for (const auto& [edit, key] : typed) {
        // An empty field keeps the stored secret; write with an empty value would delete it
        // instead.
        if (edit->text().isEmpty()) continue;
        if (!secrets_ || !secrets_->write(key, edit->text(), error)) {
            testResults_->setText(QStringLiteral("无法保存到密钥存储：") + error);
            return;
        }
    }
    WriteNotifySettings(settingsPath_, s);
    emit saved();
    QDialog::accept();
}

// Secret files are read first, then a typed value or else a stored one replaces what the file
// gave. A file value is kept only when both of those are empty.
bool NotifySettingsDialog::testSecrets(const NotifySettings& settings, NotifySecrets& secrets,
                                       QString& error) {
    if (!ReadSecretFiles(settings, secrets, error)) return false;
    const auto pick = [this](QLineEdit* edit, const QString& key) {
        if (!edit->text().isEmpty()) return edit->text();
        return secrets_ ? secrets_->read(key) : QString();
    };
    if (const QString v = pick(smtpPassword_, kSmtpPasswordKey); !v.isEmpty())
        secrets.smtpPassword = v;
    if (const QString v = pick(webhookSecret_, kWebhookSecretKey); !v.isEmpty())
        secrets.webhookSecret = v.toUtf8();
    return true;
}

void NotifySettingsDialog::sendTest() {
    const NotifySettings settings = fieldSettings();
    // With no channel configured nothing is sent and the button stays enabled.
    if (settings.channels().isEmpty()) {
        testResults_->setText(QStringLiteral("未设置任何通道"));
        return;
    }
    NotifySecrets secrets;
    QString error;
    if (!testSecrets(settings, secrets, error)) {
        testResults_->setText(error);
        return;
    }
    // Stays disabled until showTestResults, so only one test runs at a time.
    testButton_->setEnabled(false);
    testResults_->setText(QStringLiteral("正在发送..."));
    // Each channel may take up to 30 s: never on the UI thread.
    testRun_.setFuture(QtConcurrent::run(&SendTestMessages, settings, secrets, LocalSensorName()));
}

void NotifySettingsDialog::showTestResults() {
    QStringList lines;
    // One line per channel tested, giving either success or the failure with its error.
    for (const ChannelTest& t : testRun_.result())
        lines << ChannelText(t.channel) + QStringLiteral("：") +
                     (t.result.ok ? QStringLiteral("成功")
                                  : QStringLiteral("失败，") + t.result.error);
    testResults_->setText(lines.join(u'\n'));
    testButton_->setEnabled(true);
}

}  // namespace zelvarin
