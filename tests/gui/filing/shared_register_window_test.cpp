// The main window on a register shared on a PostgreSQL server: another administrator's change
// reaches its filing list by itself, and 备份 / 恢复 do what a server allows.
#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/postgres_server.h"
#include "common/wait_for.h"
#include "core/filing/database.h"
#include "core/filing/filing_store.h"
#include "core/filing/postgres_engine.h"
#include "core/memory/register_setup.h"
#include "gui/filing/database_connection_dialog.h"
#include "gui/main_window/main_window.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace zelvarin {
namespace {

using testing::PostgresServer;

class SharedRegisterWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        server_ = PostgresServer::instance(&why);
        ASSERT_TRUE(server_) << why.toStdString();
        uri_ = server_->freshDatabase();
        QString said;
        ASSERT_TRUE(InitRegister(uri_, &said).ok());
        ASSERT_TRUE(folder_.isValid());
        SetDatabaseFolder(folder_.path());
        SetDatabaseFile(uri_);
        MainWindowServices services;
        services.localHost = [](bool address) {
            return address ? QStringLiteral("10.1.2.3") : QStringLiteral("WS01");
        };
        form_ = std::make_unique<MainWindow>(services);
        ui_ = std::make_unique<testing::MainWindowUi>(*form_);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        ui_.reset();
        form_.reset();
        SetDatabaseFile(QString());
        SetDatabaseFolder(QString());
    }

    PostgresServer* server_ = nullptr;
    QString uri_;
    QTemporaryDir folder_;
    testing::FakePrompter prompter_;
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<testing::MainWindowUi> ui_;
};

TEST_F(SharedRegisterWindow, AnotherAdministratorsRecordAppearsBySelf) {
    EXPECT_EQ(ui_->filingList->topLevelItemCount(), 0);
    PostgresFilingEngine elsewhere(*ParsePostgresUri(uri_, nullptr));
    FilingRecord record;
    record.values[1] = QStringLiteral("10.0.0.9");
    record.values[2] = QStringLiteral("00-00-00-00-00-09");
    ASSERT_TRUE(FilingStore(elsewhere).add(record));
    EXPECT_TRUE(testing::WaitFor([&] { return ui_->filingList->topLevelItemCount() == 1; }, 8000));
    EXPECT_TRUE(prompter_.shown.isEmpty());
}

TEST_F(SharedRegisterWindow, BackupIsAnSqliteCopyAndRestoreIsLeftToTheServer) {
    PostgresFilingEngine elsewhere(*ParsePostgresUri(uri_, nullptr));
    FilingRecord record;
    record.values[1] = QStringLiteral("10.0.0.9");
    ASSERT_TRUE(FilingStore(elsewhere).add(record));
    ui_->backupAction->trigger();
    ASSERT_EQ(prompter_.shown.size(), 1);
    const QString path = prompter_.shown[0].text.section(QStringLiteral("：  "), 1);
    EXPECT_TRUE(path.endsWith(QStringLiteral(" 备份.IPBF")))
        << prompter_.shown[0].text.toStdString();
    EXPECT_EQ(QFileInfo(path).path(), folder_.path());
    SqliteFileReader copy(path);
    QVector<FilingRecord> copied;
    ASSERT_TRUE(FilingStore(copy).records(copied));
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].ip(), QStringLiteral("10.0.0.9"));

    ui_->restoreAction->trigger();
    ui_->compactAction->trigger();
    ASSERT_EQ(prompter_.shown.size(), 3);
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(prompter_.shown[i].text.contains(QStringLiteral("pg_dump / pg_restore")));
}

// 数据库连接... takes a register only once it can be used, and never a password.
TEST_F(SharedRegisterWindow, TheConnectionDialogTakesOnlyAUsableRegister) {
    const QString bare = server_->freshDatabase();  // never initialised
    const struct {
        QString location;
        bool taken;
    } cases[] = {
        {QStringLiteral("postgresql://admin:hunter2@127.0.0.1:%1/x").arg(server_->port()), false},
        {bare, false},
        {folder_.filePath(QStringLiteral("none.mdb")), false},
        {uri_, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        prompter_.shown.clear();
        DatabaseConnectionDialog dialog(QString(), form_.get());
        dialog.setLocation(c.location);
        dialog.takeLocation();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken);
        EXPECT_EQ(prompter_.shown.isEmpty(), c.taken);
        for (const auto& shown : prompter_.shown)
            EXPECT_FALSE(shown.text.contains(QStringLiteral("hunter2")));
    }
}

}  // namespace
}  // namespace zelvarin
