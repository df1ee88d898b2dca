// The file commands of the menus on the real main window: scan files, findings reports and
// the database file, with every dialog answered by the test.
#include "core/export/findings_report.h"
#include "core/filing/database.h"
#include "core/filing/database_maintenance.h"
#include "core/monitor/comparison.h"
#include "core/scan/scan_file.h"
#include "gui/filing/filing_list_panel.h"
#include "gui/main_window/main_window.h"
#include "gui/monitor/comparison_commands.h"
#include "gui/widgets/file_opener.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/scan_list_rows.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/filing_fixture.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"

namespace zelvarin {
namespace {

using testing::FakePrompter;

// Installs itself as the current file opener while it lives and puts the previous one back when
// destroyed. Instead of launching anything, it records each path and returns succeed.
class RecordingOpener : public FileOpener {
  public:
    RecordingOpener() : previous_(SetFileOpener(this)) {}
    ~RecordingOpener() override { SetFileOpener(previous_); }
    bool open(const QString& path) override {
        opened << path;
        return succeed;
    }
    QStringList opened;
    // Set to false to act like a desktop that cannot open the file.
    bool succeed = true;

  private:
    FileOpener* previous_;
};

// Builds a real MainWindow over the FilingDbTest database, with a local-host service that returns
// empty text, plus a MainWindowUi for named access to its controls.
class FileMenus : public testing::FilingDbTest {
  protected:
    void SetUp() override {
        FilingDbTest::SetUp();
        MainWindowServices services;
        services.localHost = [](bool) { return QString(); };
        window = std::make_unique<MainWindow>(services);
        ui = std::make_unique<testing::MainWindowUi>(*window);
        window->show();
        // Menu actions and dialogs are driven on a window that is actually shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // ui was built from *window, so it is released first. Both go before the database fixture
        // tears down.
        ui.reset();
        window.reset();
        FilingDbTest::TearDown();
    }
    QString path(const QString& name) const { return QDir(dbFolder()).filePath(name); }
    // Dialogs are expected to open in the folder that holds the database, and test files are
    // written there too.
    QString dbFolder() const { return QFileInfo(dbPath()).path(); }
    QStringList scanRows() const {
        QStringList out;
        for (const ScanRow& r : ScanRowsOf(ui->scanList))
            out << QStringList{r.number, r.ip, MacColumnText(r), r.computerName, r.workgroup}.join(
                '|');
        return out;
    }

    // Declared before window, so they exist before it is built. Members are destroyed in reverse
    // order, so they also outlive it.
    FakePrompter prompter;
    RecordingOpener opener;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<testing::MainWindowUi> ui;
};

// Holds a name with a comma, a non-ASCII workgroup, a silent address and an empty name, all of
// which must survive the file round trip.
const QVector<ScanRow> kRows = {{"1", "10.0.0.1", "00-0A-E4-20-53-57", "WS,01", "工作组"},
                                SilentRow("10.0.0.2"),
                                {"2", "10.0.0.3", "00-0A-E4-20-53-58", "", "WG"}};

TEST_F(FileMenus, ScanFileSaveLoadAndClear) {
    // Nothing to save: a message, no dialog.
    ui->saveScanAction->trigger();
    // With an empty list, saving stops at a notice and no file dialog is opened.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "无记录可保存!");
    EXPECT_EQ(prompter.shown[0].title, "提示");
    EXPECT_TRUE(prompter.dialogs.isEmpty());

    AppendScanRows(ui->scanList, kRows);
    const QStringList rows = scanRows();
    const QString file = path("scan.ipm");
    prompter.files = {file};
    // Queued answers and files are used up in order, one per question or file dialog.
    prompter.answers = {Prompter::Yes};  // create the new file
    ui->saveScanAction->trigger();
    ASSERT_EQ(prompter.dialogs.size(), 1);
    EXPECT_TRUE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "保存扫描结果...");
    // The saved bytes must equal EncodeScanFile over the same rows, so the menu writes exactly the
    // core encoding.
    EXPECT_EQ(prompter.dialogs[0].folder, dbFolder());
    EXPECT_EQ(testing::ReadBytes(file), EncodeScanFile(kRows).bytes);

    // Yes: replaced by the file's rows, images by the first field.
    prompter.shown.clear();
    prompter.answers = {Prompter::Yes};
    prompter.files = {file};
    ui->loadScanAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(
        prompter.shown[0].text,
        "载入以前的扫描结果时,是否清除现有记录?\r\n\r\n是:清除现有记录; 否:现有记录基础上追加");
    // Three buttons are offered, and each is exercised below.
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Yes | Prompter::No | Prompter::Cancel);
    EXPECT_EQ(prompter.dialogs.last().title, "载入扫描文件...");
    EXPECT_FALSE(prompter.dialogs.last().save);
    EXPECT_EQ(scanRows(), rows);
    // Row 1 is the silent row of kRows. The file holds only text, so the same shared image must
    // come back from the first field.
    EXPECT_EQ(ui->scanList->topLevelItem(1)->icon(0).cacheKey(),
              ListImage(kImageSilent).cacheKey());

    // No: appended, numbers repeat.
    prompter.answers = {Prompter::No};
    prompter.files = {file};
    ui->loadScanAction->trigger();
    // Three loaded rows plus three more gives six, with numbers 1 and 2 each appearing twice.
    EXPECT_EQ(scanRows(), rows + rows);

    // Cancel: nothing. Yes and then no file: emptied all the same.
    prompter.answers = {Prompter::Cancel, Prompter::Yes};
    // Cancel uses up its answer and asks for no file. The next trigger takes Yes, and with
    // prompter.files empty the file dialog gives nothing.
    ui->loadScanAction->trigger();
    // Still the six rows from the two earlier loads, untouched by Cancel.
    EXPECT_EQ(scanRows().size(), 6);
    ui->loadScanAction->trigger();
    EXPECT_TRUE(scanRows().isEmpty());

    // A bad file adds nothing and says which line.
    AppendScanRows(ui->scanList, kRows);
    QFile bad(path("bad.ipm"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\"1\",\"10.0.0.9\",\"00-00-00-00-00-09\",\"\",\"\"\r\n\"2\",\"10.0.0.8\"\r\n");
    bad.close();
    prompter.shown.clear();
    prompter.answers = {Prompter::No};
    prompter.files = {bad.fileName()};
    ui->loadScanAction->trigger();
    EXPECT_EQ(scanRows(), rows);
    // The clear-or-append question comes first, then the error.
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_TRUE(prompter.shown[1].text.contains("第2行")) << prompter.shown[1].text.toStdString();

    // A field the format cannot carry: saved with "?" in its place, and the message names
    // the row.
    ui->scanList->topLevelItem(2)->setText(3, "a\"b");
    prompter.shown.clear();
    prompter.files = {path("quote.ipm")};
    prompter.answers = {Prompter::Yes};
    ui->saveScanAction->trigger();
    // The warning about the replaced character is the second prompt shown.
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_TRUE(prompter.shown[1].text.contains("第3行")) << prompter.shown[1].text.toStdString();
    const ScanFileContent saved = LoadScanFile(path("quote.ipm"));
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    ASSERT_EQ(saved.rows.size(), 3);
    EXPECT_EQ(saved.rows[2].computerName, "a?b");

    // Clearing empties the list.
    ui->clearScanAction->trigger();
    EXPECT_EQ(ui->scanList->topLevelItemCount(), 0);
}

TEST_F(FileMenus, FindingsReportsAreWrittenAndOpened) {
    const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9));
    // One finding holds markup, so the HTML report's handling of it is exercised through the menu.
    // Both files must match the core report functions over the same table, byte for byte.
    AddFinding(ui->findingsList, ListImage(kImageFinding), at)->setText(2, "<script>x</script>");
    AddFinding(ui->findingsList, ListImage(kImageFinding), at)->setText(2, "第二条");
    ReportTable table;
    table.headers = QStringList{"时间", "分析结果"};
    table.rows = {QStringList{FindingStamp(at), "<script>x</script>"},
                  QStringList{FindingStamp(at), "第二条"}};

    const QString txt = path("r.TXT");
    const QString html = path("r.html");
    prompter.files = {txt, html};
    prompter.answers = {Prompter::Yes, Prompter::Yes};
    ui->saveFindingsTextAction->trigger();
    ui->saveFindingsHtmlAction->trigger();
    ASSERT_EQ(prompter.dialogs.size(), 2);
    EXPECT_EQ(prompter.dialogs[0].nameFilters, QStringList{"文本文件 (*.TXT)"});
    EXPECT_EQ(prompter.dialogs[1].nameFilters, QStringList{"网页文件 (*.html)"});
    EXPECT_EQ(prompter.dialogs[1].title, "保存分析结果...");
    EXPECT_EQ(testing::ReadBytes(txt), TxtReport(table).bytes);
    EXPECT_EQ(testing::ReadBytes(html), HtmlReport(table).bytes);
    // Each written report is handed to the file opener, in the order the reports were saved.
    EXPECT_EQ(opener.opened, (QStringList{txt, html}));

    // Nothing opens the desktop: the user learns where the file is.
    opener.succeed = false;
    prompter.shown.clear();
    prompter.files = {txt};
    ui->saveFindingsTextAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    // When opening fails, the notice must end with the full path of the saved file.
    EXPECT_TRUE(prompter.shown[0].text.endsWith(txt));

    // A file that cannot be written: a message, nothing opened.
    opener.opened.clear();
    prompter.shown.clear();
    // The folders in this path do not exist, so the write fails. Two prompts are expected, and the
    // opener is never called.
    prompter.files = {path("no/such/folder/r.TXT")};
    prompter.answers = {Prompter::Yes};
    ui->saveFindingsTextAction->trigger();
    EXPECT_EQ(prompter.shown.size(), 2);
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(FileMenus, BackupRestoreAndCompact) {
    addRecord("10.0.0.1", "00-00-00-00-00-01");
    // Backup needs no file dialog. Its path appears only in the success message, so the test cuts
    // it out after the fixed prefix.
    ui->backupAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    const QString prefix = "数据已成功备份到：  ";
    ASSERT_TRUE(prompter.shown[0].text.startsWith(prefix));
    const QString backup = prompter.shown[0].text.mid(prefix.size());
    EXPECT_TRUE(backup.endsWith(" 备份.IPBF"));
    EXPECT_TRUE(QFile::exists(backup));

    // A file that is not a backup: refused, the database as it was.
    addRecord("10.0.0.2", "00-00-00-00-00-02");
    const QByteArray before = testing::ReadBytes(dbPath());
    QFile text(path("text.IPBF"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    prompter.shown.clear();
    prompter.files = {text.fileName()};
    prompter.answers = {Prompter::Yes};
    ui->restoreAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text, "恢复将覆盖现有数据，确定恢复吗?");
    // The overwrite question defaults to No, so pressing Enter would not restore.
    EXPECT_EQ(prompter.shown[0].defaultButton, Prompter::No);
    EXPECT_EQ(prompter.shown[1].title, "运行错误");
    // The refused restore leaves the database file unchanged, byte for byte.
    EXPECT_EQ(testing::ReadBytes(dbPath()), before);

    // The backup: restored, and the filing list shows its one record at once.
    window->filingPanel()->reload();
    ASSERT_EQ(ui->filingList->topLevelItemCount(), 2);
    prompter.shown.clear();
    prompter.files = {backup};
    prompter.answers = {Prompter::Yes};
    ui->restoreAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, "恢复数据库成功！");
    EXPECT_EQ(ui->filingList->topLevelItemCount(), 1);
    EXPECT_EQ(recordCount(), 1);

    prompter.shown.clear();
    // Compacting reports success with a warning icon.
    ui->compactAction->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "数据库压缩成功!");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    // No file of that name is left in the database folder afterwards, and the record count is
    // unchanged.
    EXPECT_FALSE(QFile::exists(path("NewDB.mdb")));
    EXPECT_EQ(recordCount(), 1);
}

}  // namespace
}  // namespace zelvarin
