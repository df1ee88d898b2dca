// Alerts in the window: 通知设置... keeps secrets out of the settings file, 发送测试 reports each
// channel, and what a comparison opens is delivered off the UI thread with the outbox count in
// the status bar.
#include "core/filing/database.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_settings.h"
#include "core/notify/outbox_store.h"
#include "gui/main_window/control_names.h"
#include "gui/notify/notify_commands.h"
#include "gui/notify/notify_names.h"
#include "gui/notify/notify_settings_dialog.h"
#include "gui/notify/secret_store.h"
#include "gui/widgets/scan_list_rows.h"
#include "gui/widgets/status_extras_panel.h"

#include <gtest/gtest.h>

#include "common/filing_window_fixture.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTime>

using namespace zelvarin;
using zelvarin::testing::WaitFor;

namespace {

// A secret store held in memory: read gives values.value(key), so an unknown key reads as an empty
// QString, and write always stores the value, returns true and leaves the error text untouched.
// Tests give ownership to NotifyCommands but keep a raw pointer, so they can check afterwards what
// was stored.
class MapSecretStore : public SecretStore {
  public:
    QString read(const QString& key) override { return values.value(key); }
    bool write(const QString& key, const QString& value, QString&) override {
        values[key] = value;
        return true;
    }
    // Public so a test can read what was written under kSmtpPasswordKey and kWebhookSecretKey.
    QMap<QString, QString> values;
};

// Returns the whole file as UTF-8, or an empty string when it cannot be opened, so a file no
// channel ever wrote reads the same as an empty one.
QString FileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class NotifyWindowTest : public zelvarin::testing::FilingWindowTest {
  protected:
    void SetUp() override {
        FilingWindowTest::SetUp();
        // Removing the settings file before and after each test keeps saved settings from one test
        // out of the next; the send-test case depends on the file being absent at its end.
        QFile::remove(DefaultSettingsPath());
    }
    void TearDown() override {
        QFile::remove(DefaultSettingsPath());
        FilingWindowTest::TearDown();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; the failure message names the child that was not found.
    template <typename T>
    static T* find(QWidget* root, const char* name) {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Sets the text directly with setText, so no key events or editing signals are involved.
    static void type(QWidget* dialog, const char* name, const QString& text) {
        QLineEdit* edit = find<QLineEdit>(dialog, name);
        edit->setText(text);
    }
    // Per-test temporary directory where command channels append what they receive and where
    // secret files are created.
    QTemporaryDir scratch_;
};

TEST_F(NotifyWindowTest, SettingsGoToTheFileAndSecretsToTheSecretStore) {
    QWidget window;
    QStatusBar bar(&window);
    auto store = std::make_unique<MapSecretStore>();
    MapSecretStore* secrets = store.get();
    NotifyCommands notify(&window, &bar, std::move(store));
    notify.openSettings();
    NotifySettingsDialog* dialog = notify.settingsDialog();
    ASSERT_NE(dialog, nullptr);
    using namespace names;
    // A comma-separated list; it is saved as two entries without the space that followed the
    // comma.
    type(dialog, kNotifyMailToEdit, "a@lab.example, b@lab.example");
    type(dialog, kNotifySmtpUrlEdit, "smtps://mail.lab.example");
    type(dialog, kNotifySmtpUserEdit, "zelvarin");
    type(dialog, kNotifySmtpPasswordEdit, "pw-123");
    type(dialog, kNotifyWebhookUrlEdit, "https://hooks.lab.example/x");
    type(dialog, kNotifyWebhookSecretEdit, "hook-456");
    type(dialog, kNotifyKindsEdit, "mac-not-filed");
    // Hour 25 is out of range, so OK must leave the dialog open and report the expected format in
    // the results label.
    type(dialog, kNotifyDigestTimeEdit, "25:00");
    QPushButton* ok = find<QDialogButtonBox>(dialog, kNotifyButtons)->button(QDialogButtonBox::Ok);
    ok->click();
    EXPECT_TRUE(dialog->isVisible()) << "a time that is no time is refused";
    EXPECT_EQ(find<QLabel>(dialog, kNotifyTestResults)->text(),
              "每日汇总时间应为 HH:MM，例如 08:30");
    type(dialog, kNotifyDigestTimeEdit, "08:30");
    ok->click();
    // Polls until the command object no longer has a dialog, since the dialog may close after the
    // click has returned.
    ASSERT_TRUE(WaitFor([&] { return notify.settingsDialog() == nullptr; }));

    const NotifySettings saved = ReadNotifySettings(DefaultSettingsPath());
    EXPECT_EQ(saved.mailTo, (QStringList{"a@lab.example", "b@lab.example"}));
    EXPECT_EQ(saved.smtpUrl, "smtps://mail.lab.example");
    EXPECT_EQ(saved.kinds, QStringList{"mac-not-filed"});
    EXPECT_EQ(saved.digestTime, "08:30");
    const QString file = FileText(DefaultSettingsPath());
    // The raw file text is searched, so neither secret may appear in any field of the saved
    // settings.
    EXPECT_FALSE(file.contains("pw-123"));
    EXPECT_FALSE(file.contains("hook-456"));
    EXPECT_EQ(secrets->values.value(kSmtpPasswordKey), "pw-123");
    EXPECT_EQ(secrets->values.value(kWebhookSecretKey), "hook-456");

    // Opened again: the secret is not shown, and an empty field keeps it.
    notify.openSettings();
    // Fetched again because the first dialog is gone; settingsDialog() returned nullptr before
    // this reopening.
    dialog = notify.settingsDialog();
    QLineEdit* password = find<QLineEdit>(dialog, kNotifySmtpPasswordEdit);
    EXPECT_EQ(password->text(), "");
    EXPECT_FALSE(password->placeholderText().isEmpty());
    // OK with the password field left empty must not overwrite the stored password.
    find<QDialogButtonBox>(dialog, kNotifyButtons)->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(secrets->values.value(kSmtpPasswordKey), "pw-123");
}

// Two channels are set: a webhook over plain http to an address that is not local, which is
// refused, and a command that runs tee. The results label gets one line per channel.
TEST_F(NotifyWindowTest, SendTestShowsTheResultOfEachChannel) {
    QWidget window;
    QStatusBar bar(&window);
    NotifyCommands notify(&window, &bar, std::make_unique<MapSecretStore>());
    notify.openSettings();
    NotifySettingsDialog* dialog = notify.settingsDialog();
    const QString received = scratch_.filePath("command.jsonl");
    using namespace names;
    // tee -a appends its standard input to the file, so the file ends up holding the JSON message
    // the command channel was given.
    type(dialog, kNotifyCommandEdit, "/usr/bin/tee -a " + received);
    type(dialog, kNotifyWebhookUrlEdit, "http://192.0.2.1/hook");
    QLabel* results = find<QLabel>(dialog, kNotifyTestResults);
    find<QPushButton>(dialog, kNotifyTestButton)->click();
    // Waits up to 40 s for the command channel's line, because the test runs asynchronously and
    // the command line is the one expected last.
    ASSERT_TRUE(WaitFor([&] { return results->text().contains("命令"); }, 40000));
    EXPECT_EQ(results->text(),
              "Webhook：失败，未加密的 http:// 只能发往本机地址；请使用 https://\n命令：成功");
    const QJsonObject o = QJsonDocument::fromJson(FileText(received).toUtf8()).object();
    EXPECT_EQ(o["event"].toString(), "test");
    EXPECT_FALSE(o["delivery_id"].toString().isEmpty());
    // SetUp removed the settings file and it is still absent, so pressing the test button saved
    // nothing.
    EXPECT_FALSE(QFile::exists(DefaultSettingsPath())) << "a test saves nothing";
}

TEST_F(NotifyWindowTest, AComparisonsIncidentsAreDeliveredOffTheUiThreadAndWaitingOnesCounted) {
    // The scan row added later gives this filed IP a different MAC, and the comparison then yields
    // two messages about 10.1.2.10.
    addRecord(QStringLiteral("10.1.2.10"), QStringLiteral("02-77-00-00-00-99"));
    openWindow();
    // The entry comes last in 监视; the entries before it are as they were.
    QStringList entries;
    // The menu is found by object name; a separator appears in the list as an empty text.
    for (QAction* a : form->findChild<QMenu*>(QString::fromLatin1(names::kMonitorMenu))->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{"另存为", "打印", "", "事件...", "报告IP地址冲突",
                                    "监控范围...", "通知设置..."}));

    const QString received = scratch_.filePath("command.jsonl");
    NotifySettings settings;
    // Slow on purpose: the comparison must not wait for it.
    settings.command = "/bin/sh -c \"sleep 1; cat >> " + received + "; echo >> " + received + "\"";
    WriteNotifySettings(DefaultSettingsPath(), settings);
    auto* notify = form->findChild<NotifyCommands*>();
    ASSERT_NE(notify, nullptr);
    AppendScanRows(ui->scanList, {{"1", "10.1.2.10", "02-77-00-00-00-0A", "WS10", "WG"}});
    ui->compareAllButton->click();
    // Right after the click, delivery is still running and nothing has been written, showing the
    // click returned before the 1 s sleep ended.
    EXPECT_TRUE(notify->delivering());
    EXPECT_EQ(FileText(received), "");
    ASSERT_TRUE(WaitFor([&] { return !notify->delivering(); }, 20000));
    const QStringList lines = FileText(received).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_EQ(QJsonDocument::fromJson(line.toUtf8())["ip"].toString(), "10.1.2.10");
    QLabel* panel = find<QLabel>(form.get(), names::kStatusExtrasPanel);
    // With nothing left to send, the extras panel stays hidden.
    EXPECT_FALSE(panel->isVisible());

    // A channel that fails: the messages wait, counted, with the reason.
    settings.command = "/bin/false";
    WriteNotifySettings(DefaultSettingsPath(), settings);
    AppendScanRows(ui->scanList, {{"2", "10.1.2.11", "02-77-00-00-00-0B", "WS11", "WG"}});
    ui->compareAllButton->click();
    ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 20000));
    EXPECT_EQ(panel->text(), "待发送通知：2（command：命令以退出码 1 结束）");
}

TEST_F(NotifyWindowTest, GivenUpAlertsStayInSightAfterTheStatusTexts) {
    addRecord(QStringLiteral("10.1.2.10"), QStringLiteral("02-77-00-00-00-99"));
    {
        // A message the far end refused for good, and one that waits.
        MemoryConnection conn;
        ASSERT_TRUE(conn.openForRecording(DatabasePath()).ok());
        OutboxStore outbox(conn.store().database());
        const QDateTime now = QDateTime::currentDateTime();
        // The digest is queued for two channels; the first undelivered entry is then claimed and
        // failed for good, while the other stays waiting.
        ASSERT_TRUE(outbox.addDigest("{}", {"webhook", "mail"}, now).ok());
        QVector<OutboxEntry> queued;
        ASSERT_TRUE(outbox.undelivered(queued).ok());
        OutboxLease lease;
        OutboxEntry entry;
        ASSERT_TRUE(outbox.claim(queued[0].id, "test", 120, lease, entry).ok());
        OutboxMark mark;
        // The true argument marks the failure as final; mark.gaveUp confirms the entry will not be
        // retried.
        ASSERT_TRUE(outbox.markFailed(lease, now, "接收方返回 HTTP 410", true, mark).ok() &&
                    mark.gaveUp);
    }
    NotifySettings settings;
    settings.command = "/usr/bin/tee -a " + scratch_.filePath("command.jsonl");
    WriteNotifySettings(DefaultSettingsPath(), settings);
    openWindow();
    auto* notify = form->findChild<NotifyCommands*>();
    ASSERT_NE(notify, nullptr);
    // One delivery round is run directly instead of waiting for a timer.
    notify->tick();
    ASSERT_TRUE(WaitFor([&] { return !notify->delivering(); }, 20000));

    QLabel* panel = find<QLabel>(form.get(), names::kStatusExtrasPanel);
    ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }));
    // Two spaces separate the waiting count from the given-up count.
    EXPECT_EQ(panel->text(), "待发送通知：1  已放弃的通知：1");
    EXPECT_TRUE(panel->toolTip().contains("接收方返回 HTTP 410")) << panel->toolTip().toStdString();
    // After the program's own status texts, which keep theirs.
    QLabel* title = find<QLabel>(form.get(), names::kTitlePanel);
    QLabel* time = find<QLabel>(form.get(), names::kTimePanel);
    EXPECT_EQ(title->text(), "局域网IP-MAC监视");
    // The panel sits to the right of the time panel and the window builds only one extras panel.
    EXPECT_GT(panel->x(), time->x());
    EXPECT_EQ(form->findChildren<StatusExtrasPanel*>().size(), 1);
}

TEST_F(NotifyWindowTest, AnEmptySecretFileSendsNothingAndSaysWhy) {
    addRecord(QStringLiteral("10.1.2.10"), QStringLiteral("02-77-00-00-00-99"));
    openWindow();
    const QString received = scratch_.filePath("command.jsonl");
    const QString secret = scratch_.filePath("hook.secret");
    QFile empty(secret);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The file exists and its owner can read and write it, so only its emptiness is left as a
    // reason to refuse it.
    ASSERT_TRUE(empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    NotifySettings settings;
    settings.command = "/usr/bin/tee -a " + received;
    settings.webhookSecretFile = secret;
    WriteNotifySettings(DefaultSettingsPath(), settings);
    const QString why = QStringLiteral("密钥文件“%1”为空，已拒绝使用").arg(secret);

    auto* notify = form->findChild<NotifyCommands*>();
    ASSERT_NE(notify, nullptr);
    AppendScanRows(ui->scanList, {{"1", "10.1.2.10", "02-77-00-00-00-0A", "WS10", "WG"}});
    ui->compareAllButton->click();
    QLabel* panel = find<QLabel>(form.get(), names::kStatusExtrasPanel);
    ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 20000));
    // Only the count and the opening parenthesis are checked here; the full reason is looked for
    // in the tooltip.
    EXPECT_TRUE(panel->text().startsWith("待发送通知：2（")) << panel->text().toStdString();
    EXPECT_TRUE(panel->toolTip().contains(why)) << panel->toolTip().toStdString();

    notify->openSettings();
    NotifySettingsDialog* dialog = notify->settingsDialog();
    QLabel* results = find<QLabel>(dialog, names::kNotifyTestResults);
    find<QPushButton>(dialog, names::kNotifyTestButton)->click();
    // Checked straight after the click, without waiting: the refusal is shown at once.
    EXPECT_EQ(results->text(), why);
    ASSERT_TRUE(WaitFor([&] { return !notify->delivering(); }, 20000));
    // After delivery has finished, the command file is still empty.
    EXPECT_EQ(FileText(received), "") << "nothing was sent";
}

// A digest set for 23:59 sends nothing before that time; set to 00:00, which has always passed,
// three ticks together produce exactly one digest line.
TEST_F(NotifyWindowTest, TheDigestGoesOutOnceADayOnceItsTimeHasCome) {
    addRecord(QStringLiteral("10.1.2.10"), QStringLiteral("02-77-00-00-00-99"));  // the database
    const QString received = scratch_.filePath("command.jsonl");
    NotifySettings settings;
    settings.command = "/usr/bin/tee -a " + received;
    settings.digestTime = "23:59";
    WriteNotifySettings(DefaultSettingsPath(), settings);
    QWidget window;
    QStatusBar bar(&window);
    NotifyCommands notify(&window, &bar, std::make_unique<MapSecretStore>());
    const auto tickAndWait = [&] {
        notify.tick();
        ASSERT_TRUE(WaitFor([&] { return !notify.delivering(); }, 20000));
    };
    // In the last minute of the day 23:59 has already come, so the "not yet" check is skipped.
    if (QTime::currentTime() < QTime(23, 59)) {
        tickAndWait();
        EXPECT_EQ(FileText(received), "") << "not yet";
    }
    settings.digestTime = "00:00";
    WriteNotifySettings(DefaultSettingsPath(), settings);
    // Three ticks, each waited out; a digest per tick would give three lines instead of one.
    for (int minute = 0; minute < 3; ++minute) tickAndWait();
    const QStringList lines = FileText(received).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject digest = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(digest["event"].toString(), "digest");
    EXPECT_TRUE(digest["incidents"].isArray());
    EXPECT_FALSE(digest["delivery_id"].toString().isEmpty());
}

}  // namespace
