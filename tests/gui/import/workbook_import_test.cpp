// Filing workbook rows through 备案 > EXCEL导入: the window, its preview and the import.
#include "core/export/filing_sheet.h"
#include "core/filing/filing_schema.h"
#include "gui/import/workbook_import_dialog.h"
#include "gui/import/workbook_import_names.h"
#include "gui/main_window/main_window.h"
#include "gui/widgets/list_view_helpers.h"

#include "common/fake_prompter.h"
#include "common/filing_window_fixture.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"

#include <QApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <functional>
#include <memory>

namespace zelvarin {
namespace {

using testing::Control;
using testing::FakePrompter;

QString Fixture(const char* name) {
    return QStringLiteral(ZELVARIN_WORKBOOK_FIXTURES "/") + QString::fromUtf8(name);
}

// A workbook of one sheet with `columns` named columns and one row of values.
QString WriteWideWorkbook(const QString& path, int columns) {
    // workbook_new takes the path in the file system's own encoding, so the path goes through
    // QFile::encodeName rather than toUtf8.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "宽表");
    for (int c = 0; c < columns; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), QByteArray("列") + QByteArray::number(c),
                               nullptr);
        worksheet_write_string(sheet, 1, lxw_col_t(c), "10.0.0.9", nullptr);
    }
    // An empty string tells the caller the workbook could not be written, so callers check
    // isEmpty() before they use the path.
    return workbook_close(book) == LXW_NO_ERROR ? path : QString();
}

// The texts of one preview column, in list order.
QStringList ColumnTexts(const QTreeWidget* list, int column) {
    QStringList out;
    // Column 0 of the preview is the 行号 column, so data columns start at 1.
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

// "x" for a checked row, "-" for an unchecked one, in list order.
QString Checks(const QTreeWidget* list) {
    QString out;
    // IsItemChecked and SetItemChecked count rows from 1, not 0, so the loop runs from 1 to the
    // count. For example, four rows with only row 2 checked give "-x--".
    for (int row = 1; row <= list->topLevelItemCount(); ++row)
        out += IsItemChecked(list, row) ? u'x' : u'-';
    return out;
}

// Each test gets the base filing fixture and then the main window. The FakePrompter member records
// every message shown and answers file dialogs from its files list.
class WorkbookImportTest : public testing::FilingWindowTest {
  protected:
    void SetUp() override {
        FilingWindowTest::SetUp();
        // The window needs the fixture's database folder and setup in place, so it opens only
        // after the base SetUp has run.
        openWindow();
    }

    // Opens the window from the menu and runs `inWindow` on it once it is up; the window is
    // closed afterwards.
    void withImportWindow(const std::function<void(WorkbookImportDialog&)>& inWindow) {
        // ran stays false if the timer never finds the dialog or the ASSERT inside the lambda
        // fails. An ASSERT only returns from the lambda, so the EXPECT after trigger() is what
        // reports it.
        bool ran = false;
        // The dialog is modal, so trigger() does not return until it closes. The zero-delay timer
        // is queued first and fires inside the dialog's own event loop, when the dialog is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<WorkbookImportDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inWindow(*dialog);
            ran = true;
            // Closing ends the modal loop; without it trigger() would never return and the test
            // would hang.
            Control<QPushButton>(*dialog, names::kWorkbookCloseButton)->click();
        });
        ui->importWorkbookAction->trigger();
        EXPECT_TRUE(ran);
    }

    // Picks `path` in the window's file dialog and waits until it has been read.
    static void pick(WorkbookImportDialog& w, const QString& path, FakePrompter& prompter) {
        // The path is queued before the click, so the dialog's file request gets this path back.
        prompter.files = {path};
        // The spy exists before the click, so a readingEnded sent straight away is still counted
        // and no wait is needed. Only a read that is still running waits, for up to 10 s.
        QSignalSpy read(&w, &WorkbookImportDialog::readingEnded);
        Control<QPushButton>(w, names::kWorkbookBrowseButton)->click();
        if (read.isEmpty()) {
            ASSERT_TRUE(read.wait(10000));
        }
    }
    // Opening a workbook reads its first sheet; this reads another sheet by name.
    static void chooseSheet(WorkbookImportDialog& w, const QString& name) {
        auto* sheets = Control<QComboBox>(w, names::kWorkbookSheetList);
        const int index = sheets->findText(name);
        // findText gives -1 for a name the list lacks, so a missing sheet stops the helper here,
        // before setCurrentIndex(-1).
        ASSERT_GE(index, 0) << name.toStdString();
        sheets->setCurrentIndex(index);
        QSignalSpy read(&w, &WorkbookImportDialog::readingEnded);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the signal is emitted by hand to start the read.
        emit sheets->activated(index);
        if (read.isEmpty()) {
            ASSERT_TRUE(read.wait(10000));
        }
    }
    static QTreeWidget* preview(WorkbookImportDialog& w) {
        return Control<QTreeWidget>(w, names::kWorkbookPreview);
    }
    static void runImport(WorkbookImportDialog& w) {
        Control<QPushButton>(w, names::kWorkbookRunButton)->click();
    }
    static QString status(WorkbookImportDialog& w) {
        return Control<QLabel>(w, names::kWorkbookStatus)->text();
    }

    // Every record, ID and the sixteen data columns joined by "|", in ID order.
    QStringList records() {
        QStringList out;
        if (!OpenDB()) return out;
        if (OpenShared(AllRecordsById()))
            for (Recordset& rs = SharedRecordset(); !rs.Eof(); rs.MoveNext()) {
                QStringList fields;
                for (const QString& column : FilingColumns()) fields << rs.Value(column);
                out << fields.join(u'|');
            }
        CloseDB();
        return out;
    }
    // Column 1 of the main window's filing list holds the IP.
    QStringList filedIps() const { return ColumnTexts(ui->filingList, 1); }
    QStringList messages() const {
        QStringList out;
        // Message texts in the order they were shown, which also serve as failure text when an
        // expectation fails.
        for (const auto& m : prompter.shown) out << m.text;
        return out;
    }

    FakePrompter prompter;
};

TEST_F(WorkbookImportTest, OpensWithItsControlsAndAsksForEitherWorkbookFormat) {
    withImportWindow([&](WorkbookImportDialog& w) {
        EXPECT_EQ(w.objectName(), names::kWorkbookImportDialog);
        EXPECT_EQ(w.windowTitle(), "从EXCEL导入备案记录");
        EXPECT_TRUE(w.isModal());
        EXPECT_FALSE(w.windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(Control<QLabel>(w, names::kWorkbookFileHeading)->text(),
                  " Excel文件 (*.xls;*.xlsx)");
        auto* fileBox = Control<QLineEdit>(w, names::kWorkbookFileBox);
        EXPECT_TRUE(fileBox->text().isEmpty());
        EXPECT_TRUE(fileBox->isReadOnly());
        EXPECT_EQ(Control<QPushButton>(w, names::kWorkbookBrowseButton)->text(), "...");
        EXPECT_EQ(Control<QLabel>(w, names::kWorkbookSheetHeading)->text(), "选择工作表");
        auto* sheets = Control<QComboBox>(w, names::kWorkbookSheetList);
        EXPECT_FALSE(sheets->isEditable());
        EXPECT_EQ(sheets->count(), 0);
        auto* checkAll = Control<QCheckBox>(w, names::kWorkbookCheckAll);
        auto* invert = Control<QCheckBox>(w, names::kWorkbookInvertChecks);
        EXPECT_EQ(checkAll->text(), "全选");
        EXPECT_EQ(checkAll->toolTip(), "全部选中或全部不选");
        EXPECT_EQ(invert->text(), "反选");
        EXPECT_EQ(invert->toolTip(), "反向选中");
        auto* notice = Control<QLabel>(w, names::kWorkbookNotice);
        EXPECT_EQ(notice->text(),
                  "注意:必须是与备案表完全一致的EXCEL表格才能正确导入,表格必须17列!"
                  "IP和MAC地址格式也必须符合备案表要求!");
        EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(Control<QGroupBox>(w, names::kWorkbookOptions)->title(), "导入选项");
        EXPECT_TRUE(Control<QRadioButton>(w, names::kWorkbookAsk)->isChecked());
        EXPECT_EQ(Control<QRadioButton>(w, names::kWorkbookAsk)->text(),
                  "当遇到IP或MAC相同记录时，询问处理方式");
        EXPECT_EQ(Control<QRadioButton>(w, names::kWorkbookOverwrite)->text(),
                  "不询问，全部以EXCEL记录覆盖备案表记录");
        EXPECT_EQ(Control<QRadioButton>(w, names::kWorkbookSkip)->text(),
                  "全跳过，如遇IP或MAC相同记录时，跳过此记录");
        EXPECT_EQ(status(w), "状态");
        EXPECT_EQ(Control<QProgressBar>(w, names::kWorkbookProgress)->value(), 0);
        EXPECT_EQ(Control<QPushButton>(w, names::kWorkbookRunButton)->text(), "导入");
        EXPECT_EQ(Control<QPushButton>(w, names::kWorkbookCloseButton)->text(), "关闭");
        EXPECT_EQ(preview(w)->columnCount(), 1);
        EXPECT_EQ(preview(w)->headerItem()->text(0), "行号");

        auto* byIp = Control<QCheckBox>(w, names::kWorkbookByIp);
        auto* byMac = Control<QCheckBox>(w, names::kWorkbookByMac);
        EXPECT_EQ(byIp->text(), "以IP为准");
        EXPECT_EQ(byMac->text(), "以MAC为准");
        // The two key boxes act as a pair: ticking MAC clears IP, and clearing MAC brings IP back,
        // so exactly one stays ticked in the states checked here.
        const auto keys = [&] { return std::pair(byIp->isChecked(), byMac->isChecked()); };
        EXPECT_EQ(keys(), std::pair(true, false));
        byMac->click();
        EXPECT_EQ(keys(), std::pair(false, true));
        byMac->click();
        EXPECT_EQ(keys(), std::pair(true, false));

        // A cancelled file dialog leaves an empty path box and nothing else.
        Control<QPushButton>(w, names::kWorkbookBrowseButton)->click();
        // The dialog's one file request is recorded: an open, not a save, with both workbook
        // extensions in one filter, starting in the database folder.
        ASSERT_EQ(prompter.dialogs.size(), 1);
        EXPECT_FALSE(prompter.dialogs[0].save);
        EXPECT_EQ(prompter.dialogs[0].nameFilters, QStringList{"MS EXCEL文件 (*.xls *.xlsx)"});
        EXPECT_EQ(prompter.dialogs[0].title, "打开EXCEL文件...");
        EXPECT_EQ(prompter.dialogs[0].folder, DatabaseFolder());
        EXPECT_TRUE(fileBox->text().isEmpty());
        EXPECT_FALSE(w.reading());
    });
}

// The same test runs once for each workbook format named in the instantiation below.
class LibreOfficeWorkbook : public WorkbookImportTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(LibreOfficeWorkbook, PreviewedCheckedAndFiledIntoTheFilingList) {
    const QString path = Fixture(GetParam());
    withImportWindow([&](WorkbookImportDialog& w) {
        pick(w, path, prompter);
        EXPECT_TRUE(prompter.shown.isEmpty()) << messages().join(' ').toStdString();
        EXPECT_EQ(Control<QLineEdit>(w, names::kWorkbookFileBox)->text(), path);
        auto* sheets = Control<QComboBox>(w, names::kWorkbookSheetList);
        QStringList sheetNames;
        for (int i = 0; i < sheets->count(); ++i) sheetNames << sheets->itemText(i);
        EXPECT_EQ(sheetNames, (QStringList{"备案表", "十六列", "空表"}));
        EXPECT_EQ(sheets->currentText(), "备案表");

        QTreeWidget* list = preview(w);
        // 18 = the 行号 column plus the 17 filing columns.
        ASSERT_EQ(list->columnCount(), 18);
        QStringList headers;
        for (int c = 0; c < 18; ++c) headers << list->headerItem()->text(c);
        EXPECT_EQ(headers, QStringList{"行号"} + FilingColumns());
        // The first four widths are fixed by the dialog; the fifth is left at the header's
        // default, which stands for the rest.
        EXPECT_EQ((QList<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2),
                              list->columnWidth(3), list->columnWidth(4)}),
                  (QList<int>{40, 30, 90, 107, list->header()->defaultSectionSize()}));
        EXPECT_EQ(ListStyleOf(list),
                  ListStyle::FullRowSelect | ListStyle::CheckBoxes | ListStyle::GridLines);
        // The third sheet row has no IP, yet it still appears in the preview and keeps its row
        // number.
        EXPECT_EQ(ColumnTexts(list, 0), (QStringList{"1", "2", "3", "4"}));
        EXPECT_EQ(ColumnTexts(list, 2),
                  (QStringList{"192.168.0.12", "192.168.0.13", "", "192.168.0.14"}));
        // A numeric phone cell reads as its digits.
        EXPECT_EQ(list->topLevelItem(0)->text(16), "13800138000");
        // Two lines in a cell are shown on one, and filed as they are (below).
        EXPECT_EQ(list->topLevelItem(0)->text(17), "第一行 第二行");
        EXPECT_EQ(Checks(list), "----");

        // Nothing checked: nothing filed, and the run still ends as a run does.
        runImport(w);
        // Even an import of zero rows reports success, both in the status and in a message box.
        EXPECT_EQ(status(w), "导入完毕!共导入:0条记录;");
        EXPECT_EQ(messages(), QStringList{"数据导入成功!"});
        EXPECT_TRUE(records().isEmpty());

        // 全选 ticked then cleared; 反选 twice gives back the marks it started from.
        auto* checkAll = Control<QCheckBox>(w, names::kWorkbookCheckAll);
        auto* invert = Control<QCheckBox>(w, names::kWorkbookInvertChecks);
        checkAll->click();
        EXPECT_EQ(Checks(list), "xxxx");
        checkAll->click();
        EXPECT_EQ(Checks(list), "----");
        // With row 2 checked, 反选 gives "x-xx", and a second 反选 gives back "-x--".
        SetItemChecked(list, 2, true);
        invert->click();
        EXPECT_EQ(Checks(list), "x-xx");
        invert->click();
        EXPECT_EQ(Checks(list), "-x--");

        // Two rows checked, filed as they stand: a lower-case MAC, a phone in digits.
        SetItemChecked(list, 1, true);
        SetItemChecked(list, 2, false);
        SetItemChecked(list, 4, true);
        Control<QRadioButton>(w, names::kWorkbookOverwrite)->click();
        // Earlier messages are cleared so messages() holds only this run's result.
        prompter.shown.clear();
        runImport(w);
        EXPECT_EQ(status(w), "导入完毕!共导入:2条记录;");
        EXPECT_EQ(Control<QProgressBar>(w, names::kWorkbookProgress)->value(), 100);
        EXPECT_EQ(messages(), QStringList{"数据导入成功!"});
        EXPECT_EQ(prompter.shown.value(0).title, "提示");
        // The filing list is rebuilt while the window is still open.
        EXPECT_EQ(filedIps(), (QStringList{"192.168.0.12", "192.168.0.14"}));

        // Another workbook: the last run's summary and progress go.
        pick(w, path, prompter);
        EXPECT_EQ(status(w), "状态");
        EXPECT_EQ(Control<QProgressBar>(w, names::kWorkbookProgress)->value(), 0);
    });
    // Read after the window has closed, so it is the stored state.
    const QStringList filed = records();
    ASSERT_EQ(filed.size(), 2);
    const QStringList first = filed[0].split(u'|');
    // The database starts empty, so the first stored row gets ID 1 whatever ID the sheet gave it.
    EXPECT_EQ(first[0], "1");  // the sheet's ID is not taken
    EXPECT_EQ(first.mid(1, 3), (QStringList{"192.168.0.12", "00-0a-e4-20-53-57", "301室"}));
    // Index 15 is the phone column, and index 16 keeps the cell's line break that the preview
    // showed as a space.
    EXPECT_EQ(first[15], "13800138000");
    EXPECT_EQ(first[16], "第一行\n第二行");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, LibreOfficeWorkbook,
                         ::testing::Values("workbook.xls", "workbook.xlsx"));

TEST_F(WorkbookImportTest, RefusedSheetsAndFilesLeaveNothingImportable) {
    const QString wide = WriteWideWorkbook(dir_.filePath("wide.xlsx"), 18);
    ASSERT_FALSE(wide.isEmpty());
    // A plain text file with a workbook extension, so the extension alone does not make the import
    // accept it.
    const QString text = dir_.filePath("list.xlsx");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IP地址,MAC地址\r\n10.0.0.1,00-00-00-00-00-01\r\n");
    }
    const QString refusal = "你的EXCEL表格不符合导入要求!必须与备案表完全一致!";
    // Each case names a file to pick, and optionally a sheet; it expects one warning whose title
    // and opening text are given.
    struct Case {
        const char* what;
        QString path;   // picked in the file dialog
        QString sheet;  // then chosen in the sheet list; empty: the first
        QString title;
        QString text;  // the message's beginning
    };
    const Case cases[] = {
        {"sixteen columns", Fixture("workbook.xlsx"), "十六列", "错误", refusal},
        {"eighteen columns", wide, "", "错误", refusal},
        {"an empty sheet", Fixture("workbook.xls"), "空表", "错误", refusal},
        {"not a workbook", text, "", "运行错误", "错误：9302\r\n"},
        {"a missing file", dir_.filePath("gone.xls"), "", "运行错误", "错误：9301\r\n"},
    };
    withImportWindow([&](WorkbookImportDialog& w) {
        Control<QRadioButton>(w, names::kWorkbookOverwrite)->click();
        // Each case starts from a good sheet with every row checked, so the checks below show that
        // a refusal clears the earlier preview and its marks.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // A good sheet first, every row checked.
            pick(w, Fixture("workbook.xlsx"), prompter);
            ASSERT_EQ(preview(w)->topLevelItemCount(), 4);
            Control<QCheckBox>(w, names::kWorkbookCheckAll)->click();
            prompter.shown.clear();
            pick(w, c.path, prompter);
            if (!c.sheet.isEmpty()) chooseSheet(w, c.sheet);
            // Exactly one warning per refusal; a second message would mean the failure was
            // reported twice.
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_EQ(prompter.shown[0].title, c.title);
            EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
            EXPECT_TRUE(prompter.shown[0].text.startsWith(c.text))
                << prompter.shown[0].text.toStdString();
            // After a refusal only the 行号 column remains, with no rows, 全选 is cleared, and the
            // window stays usable.
            EXPECT_EQ(preview(w)->columnCount(), 1);
            EXPECT_EQ(preview(w)->topLevelItemCount(), 0);
            EXPECT_FALSE(Control<QCheckBox>(w, names::kWorkbookCheckAll)->isChecked());
            EXPECT_TRUE(w.isEnabled());
            prompter.shown.clear();
            // Running after a refusal files nothing but still ends with the usual summary.
            runImport(w);
            EXPECT_EQ(status(w), "导入完毕!共导入:0条记录;");
            EXPECT_TRUE(records().isEmpty());
        }
    });
}

TEST_F(WorkbookImportTest, ABlankSheetRowIsNotFiledAsTheCommandLineLeavesItToo) {
    const QString path = dir_.filePath("blank.xlsx");
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "备案表");
    // Row 0 has every filing column name, so the sheet has the layout the import accepts.
    for (int c = 0; c < kFilingColumnCount; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), FilingColumns()[c].toUtf8().constData(),
                               nullptr);
    worksheet_write_string(sheet, 1, 1, "10.0.0.1", nullptr);
    worksheet_write_blank(sheet, 2, 1, nullptr);  // formatted, but no value
    worksheet_write_string(sheet, 3, 1, "10.0.0.2", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    withImportWindow([&](WorkbookImportDialog& w) {
        pick(w, path, prompter);
        // The preview lists the blank row too (3 rows), yet only two records get filed.
        ASSERT_EQ(preview(w)->topLevelItemCount(), 3);
        Control<QCheckBox>(w, names::kWorkbookCheckAll)->click();
        runImport(w);
        EXPECT_EQ(status(w), "导入完毕!共导入:2条记录;");
    });
    EXPECT_EQ(filedIps(), (QStringList{"10.0.0.1", "10.0.0.2"}));
}

TEST_F(WorkbookImportTest, ExportedTableComesBackByIpWithOverwriteInThePreviewOrder) {
    // Every data column filled; a phone number and a formula-like text must stay text.
    auto fullRecord = [](const QString& ip, const QString& tag) {
        // Positions 1 to 16 get "tag-position", for example "甲-3" for position 3. f[0] is position
        // 1, the IP, and f[14] and f[15] are positions 15 and 16.
        Fields f;
        for (int p = 1; p < kFilingColumnCount; ++p)
            f.append({FilingColumns()[p], QStringLiteral("%1-%2").arg(tag).arg(p)});
        f[0].second = ip;
        f[14].second = "13800138000";  // 电话
        f[15].second = "=1+1";         // 备注
        return f;
    };
    // addRecord returns the new record's ID, so these pin the IDs to 1, 2 and 3.
    ASSERT_EQ(addRecord(fullRecord("10.0.0.1", "甲")), "1");
    ASSERT_EQ(addRecord(fullRecord("10.0.0.2", "乙")), "2");
    ASSERT_EQ(addRecord(fullRecord("10.0.0.3", "丙")), "3");
    // Snapshot of the rows as they were exported, to compare with after the import.
    const QStringList exported = records();
    const QString book = dir_.filePath("备案表.xlsx");
    ASSERT_TRUE(ExportFilingTable(dbPath(), book));

    // The first record changed since, the other two deleted: their IPs are new again.
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(AllRecordsById()));
    SharedRecordset().MoveFirst();
    // Changes start at position 2, so record 1 keeps its IP and matches the sheet's first row by
    // IP.
    for (int p = 2; p < kFilingColumnCount; ++p)
        ASSERT_TRUE(SharedRecordset().SetValue(FilingColumns()[p], "changed"));
    ASSERT_TRUE(SharedRecordset().Update());
    // Records 2 and 3 are gone, so their sheet rows become new records.
    QSqlQuery(SharedConnection()).exec("delete from 备案表 where ID > 1");
    CloseDB();

    withImportWindow([&](WorkbookImportDialog& w) {
        pick(w, book, prompter);
        QTreeWidget* list = preview(w);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // The phone number and the "=1+1" text come back as text, not as a number or a computed
        // value.
        EXPECT_EQ(list->topLevelItem(0)->text(16), "13800138000");
        EXPECT_EQ(list->topLevelItem(0)->text(17), "=1+1");
        // IP地址 clicked once: descending.
        emit list->header()->sectionClicked(2);
        EXPECT_EQ(ColumnTexts(list, 2), (QStringList{"10.0.0.3", "10.0.0.2", "10.0.0.1"}));
        Control<QCheckBox>(w, names::kWorkbookCheckAll)->click();
        Control<QRadioButton>(w, names::kWorkbookOverwrite)->click();
        runImport(w);
        EXPECT_EQ(status(w), "导入完毕!共导入:3条记录;");
    });
    // Sheet IDs are ignored: the two new addresses get new IDs, in the preview's order.
    QStringList expected = {exported[0], exported[2], exported[1]};
    expected[1].replace(QRegularExpression("^3\\|"), "4|");
    expected[2].replace(QRegularExpression("^2\\|"), "5|");
    EXPECT_EQ(records(), expected);
    // The filing list follows the same ID order.
    EXPECT_EQ(filedIps(), (QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.2"}));
}

}  // namespace
}  // namespace zelvarin
