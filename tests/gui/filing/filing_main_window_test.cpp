// The filing list on the real main window: start-up fills it, the 备案 menu and a double-click act
// on it, and the record editor opened from there rebuilds it.
#include "gui/filing/filing_list_panel.h"
#include "gui/filing/record_editor_dialog.h"
#include "gui/filing/record_editor_names.h"
#include "gui/main_window/main_window.h"

#include "common/fake_prompter.h"
#include "common/filing_window_fixture.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/read_only_folder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zelvarin {
namespace {

using testing::FakePrompter;

class FilingMainWindowTest : public testing::FilingWindowTest {
  protected:
    void SetUp() override {
        FilingWindowTest::SetUp();
        // Only the IP and MAC columns are given, which is all the list and the editor tests read
        // back.
        addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
        addRecord(QStringLiteral("10.0.0.2"), QStringLiteral("00-00-00-00-00-02"));
        openWindow();
    }

    // The filing tree of the open window, reached through the ui helper's named controls.
    QTreeWidget* list() const { return ui->filingList; }
    QStringList ips() const {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(1);
        return out;
    }
    // Runs `inEditor` on the record editor once it is up, then closes it by 退出.
    void whenEditorOpens(std::function<void(RecordEditorDialog&)> inEditor) {
        // A zero-delay single shot runs only once control is back in an event loop. Queued before
        // the menu action is triggered, it fires inside the editor's modal loop, where
        // activeModalWidget is the editor. The failing ASSERT_NE leaves only this lambda. The
        // title is kept before inEditor runs so the test can check it once trigger returns.
        // Clicking 退出 ends the modal loop, which lets the trigger call return.
        QTimer::singleShot(0, [this, inEditor] {
            auto* editor = qobject_cast<RecordEditorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editorTitle = editor->windowTitle();
            inEditor(*editor);
            editor->findChild<QPushButton*>(names::kRecordExitButton)->click();
        });
    }

    // Records every message box in shown and answers questions from answers, which the tests use
    // to drive and check the window.
    FakePrompter prompter;
    // Caption of the last editor opened through whenEditorOpens. It is read after the triggering
    // call has returned.
    QString editorTitle;
};

// Start-up alone fills the list and the count label. The hidden id column and the absence of any
// message confirm a quiet load.
TEST_F(FilingMainWindowTest, LoadFillsTheFilingList) {
    EXPECT_EQ(ips(), (QStringList{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(ui->filedCountLabel->text(), QStringLiteral("已备案2 个IP"));
    EXPECT_EQ(list()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(list()->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(list()->isColumnHidden(FilingListPanel::kIdColumn));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FilingMainWindowTest, MenuEntriesCheckAndDelete) {
    // The check menu entries act on every row. Row 1 is used to see each state change.
    ui->checkAllAction->trigger();
    EXPECT_EQ(list()->topLevelItem(1)->checkState(0), Qt::Checked);
    ui->checkNoneAction->trigger();
    EXPECT_EQ(list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Checking row 0 by hand before inverting gives a mixed state. Invert must then flip each row
    // separately: 0 to unchecked, 1 to checked.
    list()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ui->invertChecksAction->trigger();
    EXPECT_EQ(list()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(list()->topLevelItem(1)->checkState(0), Qt::Checked);

    prompter.answers = {Prompter::Ok};
    ui->deleteCheckedAction->trigger();
    EXPECT_EQ(ips(), QStringList{"10.0.0.1"});
    EXPECT_EQ(ui->filedCountLabel->text(), QStringLiteral("已备案1 个IP"));

    // With one row left, the single-record delete empties both the list and the table, and then
    // reports 删除成功!.
    prompter.answers = {Prompter::Ok};
    ui->deleteRecordAction->trigger();
    EXPECT_TRUE(ips().isEmpty());
    EXPECT_EQ(recordCount(), 0);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("删除成功!"));
}

TEST_F(FilingMainWindowTest, AddThroughTheEditorRebuildsTheList) {
    // The handler is queued before the trigger. It fills IP and MAC, saves, and then
    // whenEditorOpens exits. The rebuilt list must show the new row after the two existing ones.
    whenEditorOpens([](RecordEditorDialog& editor) {
        editor.setBoxText(0, QStringLiteral("10.0.0.3"));
        editor.setBoxText(1, QStringLiteral("00-00-00-00-00-03"));
        editor.findChild<QPushButton*>(names::kRecordSaveButton)->click();
    });
    ui->addRecordAction->trigger();
    EXPECT_EQ(editorTitle, QStringLiteral("添加备案信息"));
    EXPECT_EQ(ips(), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(ui->filedCountLabel->text(), QStringLiteral("已备案3 个IP"));
}

TEST_F(FilingMainWindowTest, DoubleClickEditsTheRowAndTheMenuEntryToo) {
    QString loadedIp;
    whenEditorOpens([&](RecordEditorDialog& editor) { loadedIp = editor.boxText(0); });
    // The click at x 60 on the second row's centre line selects that row first. The double-click
    // at the same point then opens it in edit mode, and the editor loads its IP into box 0.
    QTreeWidgetItem* second = list()->topLevelItem(1);
    const QRect rect = list()->visualItemRect(second);
    const QPoint at(60, rect.center().y());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(editorTitle, QStringLiteral("修改备案信息"));
    EXPECT_EQ(loadedIp, QStringLiteral("10.0.0.2"));

    loadedIp.clear();
    whenEditorOpens([&](RecordEditorDialog& editor) { loadedIp = editor.boxText(0); });
    ui->editRecordAction->trigger();
    EXPECT_EQ(loadedIp, QStringLiteral("10.0.0.2"));
}

// The list's double-click, not only an item's: below the last row it edits the selected row;
// on a row it opens the editor once.
TEST_F(FilingMainWindowTest, DoubleClickBelowTheRowsEditsTheSelectedRow) {
    // A repeating 5 ms timer is used instead of a single shot because the count of editors opened
    // is itself under test. Each tick closes whatever editor is up and records its IP, so two
    // openings would show as two entries.
    QStringList opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<RecordEditorDialog*>(QApplication::activeModalWidget());
        if (!editor) return;
        opened << editor->boxText(0);
        editor->findChild<QPushButton*>(names::kRecordExitButton)->click();
    });
    closer.start(5);
    list()->setCurrentItem(list()->topLevelItem(1));
    const QRect last = list()->visualItemRect(list()->topLevelItem(1));
    // Three row heights below the last row's bottom edge. The two asserts make sure this point
    // lies inside the viewport and on no item, so the double-click lands on the list's empty area.
    const QPoint below(60, last.bottom() + 3 * last.height());
    ASSERT_LT(below.y(), list()->viewport()->height());
    ASSERT_EQ(list()->itemAt(below), nullptr);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, below);
    // Gives the polling timer time to close any editor the double-click opened.
    QTest::qWait(50);
    EXPECT_EQ(opened, QStringList{"10.0.0.2"});

    opened.clear();
    const QPoint onFirst(60, list()->visualItemRect(list()->topLevelItem(0)).center().y());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, onFirst);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, onFirst);
    QTest::qWait(50);
    EXPECT_EQ(opened, QStringList{"10.0.0.1"});
}

// A record the editor cannot load: the error box, and no editor.
TEST_F(FilingMainWindowTest, EditorThatCannotLoadItsRecordDoesNotOpen) {
    // Counts editors that actually became modal. It should stay 0.
    int editors = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<RecordEditorDialog*>(QApplication::activeModalWidget());
        if (!editor) return;
        ++editors;
        editor->findChild<QPushButton*>(names::kRecordExitButton)->click();
    });
    closer.start(5);
    {
        // Overwriting the database file with non-database bytes makes the record load fail when
        // the edit command runs.
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage");
    }
    ui->editRecordAction->trigger();
    QTest::qWait(30);
    EXPECT_EQ(editors, 0);
    // Exactly one message, the 运行错误 error box, and no editor behind it.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("运行错误"));
}

// The program started on a database it can only read, or cannot use at all.
class DatabaseModeMainWindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        form.reset();
        SetDatabaseFolder(QString());
    }
    // Builds the window with a localHost service that returns a fixed address when asked for one
    // and a fixed host name otherwise. The ui helper wraps the window's named controls, and the
    // wait makes sure the window is exposed before any check.
    void start() {
        MainWindowServices services;
        services.localHost = [](bool address) {
            return address ? QStringLiteral("10.1.2.3") : QStringLiteral("WS01");
        };
        form = std::make_unique<MainWindow>(services);
        ui = std::make_unique<testing::MainWindowUi>(*form);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Opens the editor by 添加, types a record and presses 保存; the messages it gave.
    QVector<FakePrompter::Shown> saveInEditor() {
        // Noting the message count first lets the return value hold only this call's messages. The
        // queued handler saves and exits in one pass, so any refusal shows up before trigger
        // returns.
        const qsizetype before = prompter.shown.size();
        QTimer::singleShot(0, [] {
            auto* editor = qobject_cast<RecordEditorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->setBoxText(0, QStringLiteral("10.0.0.9"));
            editor->setBoxText(1, QStringLiteral("00-00-00-00-00-09"));
            editor->findChild<QPushButton*>(names::kRecordSaveButton)->click();
            editor->findChild<QPushButton*>(names::kRecordExitButton)->click();
        });
        ui->addRecordAction->trigger();
        return prompter.shown.mid(before);
    }

    FakePrompter prompter;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<testing::MainWindowUi> ui;
};

TEST_F(DatabaseModeMainWindowTest, ReadOnlyDatabaseIsListedOnceToldAndNeverChanged) {
    testing::ReadOnlyFolder folder;
    // ReadOnlyFolder gives a non-empty reason when it cannot make a folder read-only here, and the
    // test is then skipped with that reason.
    if (!folder.unavailable().empty()) GTEST_SKIP() << folder.unavailable();
    SetDatabaseFolder(folder.path());
    // Two records are written straight through the shared recordset, with only column 1, the IP,
    // set. The database is closed before the folder becomes read-only.
    ASSERT_TRUE(OpenDB());
    for (const char* ip : {"10.0.0.1", "10.0.0.2"}) {
        ASSERT_TRUE(OpenShared(NoRecords()));
        SharedRecordset().AddNew();
        ASSERT_TRUE(SharedRecordset().SetValue(1, QString::fromUtf8(ip)));
        ASSERT_TRUE(SharedRecordset().Update());
    }
    CloseDB();
    ASSERT_TRUE(folder.makeReadOnly());
    const QString path = folder.filePath(QStringLiteral("ipmac.mdb"));

    start();
    // Start-up says it once: one 提示 notice built from the current database state, which names the
    // file's path. Listing and scanning still work.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompter.shown[0].text, ReadOnlyNotice(CurrentDatabaseState()));
    EXPECT_TRUE(prompter.shown[0].text.contains(path));
    EXPECT_EQ(ui->filingList->topLevelItemCount(), 2);
    EXPECT_EQ(ui->filedCountLabel->text(), QStringLiteral("已备案2 个IP"));
    EXPECT_TRUE(ui->scanButton->isEnabled());
    // Still in sight after the message: in the caption and the status bar.
    auto* mark = testing::Control<QLabel>(*form, names::kReadOnlyPanel);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zelvarin (只读)"));
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), QStringLiteral("(只读)"));

    // CheckDatabaseWritable's description, which must contain the path, is the text each refused
    // change is expected to show.
    const QString refusal = CheckDatabaseWritable().description();
    ASSERT_TRUE(refusal.contains(path));
    // Each change is refused with that message, before any question is asked.
    ui->checkAllAction->trigger();
    // Each delete shows exactly one message, the warning. No confirmation question comes before
    // it, because a question would make the count two.
    for (QAction* change : {ui->deleteRecordAction, ui->deleteCheckedAction}) {
        prompter.shown.clear();
        change->trigger();
        ASSERT_EQ(prompter.shown.size(), 1) << change->objectName().toStdString();
        EXPECT_EQ(prompter.shown[0].text, refusal);
        EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    }
    const auto shown = saveInEditor();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, refusal);

    prompter.shown.clear();
    // A reload still lists both rows but repeats no notice. The folder holds only ipmac.mdb, so no
    // other file was created next to it.
    form->filingPanel()->reload();
    EXPECT_TRUE(prompter.shown.isEmpty());  // said once
    EXPECT_EQ(ui->filingList->topLevelItemCount(), 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"ipmac.mdb"});

    // Writable again: the marks go with the next reload.
    ASSERT_TRUE(folder.makeWritable());
    form->filingPanel()->reload();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zelvarin"));
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(DatabaseModeMainWindowTest, UnusableDatabaseIsNamedAndScanningStaysAvailable) {
    // The folder is writable, but the file in it holds text, not a database.
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());
    const QString path = dir.filePath(QStringLiteral("ipmac.mdb"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    start();
    // The one start-up message names the file, and the scan button stays enabled.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(path));
    EXPECT_TRUE(ui->scanButton->isEnabled());
    const QString problem = prompter.shown[0].text;

    // A filing command gives the same message and nothing is put in the file's place.
    const auto shown = saveInEditor();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, problem);
    prompter.shown.clear();
    ui->deleteCheckedAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, problem);
    EXPECT_EQ(testing::ReadBytes(path), QByteArray("not a database"));
}

// The program's folder can neither be written nor holds a database, and the per-user data
// folder is a temporary one of the test's own.
class PerUserFolderTest : public DatabaseModeMainWindowTest {
  protected:
    void SetUp() override {
        if (!programFolder_.unavailable().empty()) GTEST_SKIP() << programFolder_.unavailable();
        ASSERT_TRUE(programFolder_.makeReadOnly());
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    }
    // The base TearDown runs first and destroys the window. Then XDG_DATA_HOME is put back as it
    // was: restored if it was set, even to an empty value, and removed otherwise.
    void TearDown() override {
        DatabaseModeMainWindowTest::TearDown();
        dataHomeWasSet_ ? qputenv("XDG_DATA_HOME", dataHome_) : qunsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir data;

  private:
    // Built over the folder of the running program, before SetUp makes it read-only.
    testing::ReadOnlyFolder programFolder_{QCoreApplication::applicationDirPath()};
    // Captured when the fixture is constructed, before SetUp changes the variable.
    QByteArray dataHome_ = qgetenv("XDG_DATA_HOME");
    bool dataHomeWasSet_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
};

// The empty table started in the per-user folder is announced, once, when it is made.
TEST_F(PerUserFolderTest, NewTableInThePerUserFolderIsTold) {
    // Read before start: the resolved path must already lie in the per-user folder.
    const DatabaseState state = CurrentDatabaseState();
    EXPECT_TRUE(state.inUserFolder);
    EXPECT_TRUE(state.path.startsWith(data.path()));

    // The first start creates the file and shows exactly UserFolderNotice for that state.
    start();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, UserFolderNotice(state));
    EXPECT_TRUE(prompter.shown[0].text.contains(state.path));
    EXPECT_TRUE(QFile::exists(state.path));
    prompter.shown.clear();
    // Resetting the window before starting again lets the second start find its own table. It
    // tells nothing, so the notice belongs to the creation of the table, not to every start.
    form.reset();
    start();  // the next start finds its table: nothing to tell
    EXPECT_TRUE(prompter.shown.isEmpty());
    form.reset();
}

// A database in the per-user folder of earlier versions (one level deeper) moves to the
// present one, once, and the user is told where from and where to.
TEST_F(PerUserFolderTest, DatabaseInTheEarlierPerUserFolderMovesOnce) {
    // The earlier location is one Zelvarin folder deeper than the present one, both under the
    // temporary data folder.
    const QString oldPath = data.filePath(QStringLiteral("Zelvarin/Zelvarin/ipmac.mdb"));
    const QString newPath = data.filePath(QStringLiteral("Zelvarin/ipmac.mdb"));
    // The earlier folder's database, made where it was.
    SetDatabaseFolder(QFileInfo(oldPath).path());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(oldPath).path()));
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(NoRecords()));
    SharedRecordset().AddNew();
    ASSERT_TRUE(SharedRecordset().SetValue(1, QStringLiteral("10.0.0.7")));
    ASSERT_TRUE(SharedRecordset().Update());
    CloseDB();
    SetDatabaseFolder(QString());
    // The old file's bytes are kept so the moved file can be compared byte for byte.
    const QByteArray bytes = testing::ReadBytes(oldPath);

    start();
    ASSERT_EQ(prompter.shown.size(), 1);
    // The message names both paths, old then new, inside the quotation marks.
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("备案数据库已从“") + oldPath +
                                          QStringLiteral("”移到“") + newPath +
                                          QStringLiteral("”。"));
    EXPECT_EQ(CurrentDatabaseState().path, newPath);
    EXPECT_EQ(testing::ReadBytes(newPath), bytes);
    // The file is moved, not copied, and its emptied folder is removed too. The list shows the
    // moved record.
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_FALSE(QDir(QFileInfo(oldPath).path()).exists());
    EXPECT_EQ(ui->filingList->topLevelItemCount(), 1);
    prompter.shown.clear();
    form.reset();
    // A second start finds the database at the new path and says nothing.
    start();  // moved once: nothing more to tell
    EXPECT_TRUE(prompter.shown.isEmpty());
    form.reset();
}

}  // namespace
}  // namespace zelvarin
