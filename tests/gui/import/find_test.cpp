// Find in the scan list and in the filing list, from the main window's menus.
#include "gui/import/find_dialog.h"
#include "gui/import/find_dialog_names.h"
#include "gui/main_window/main_window.h"

#include "common/fake_prompter.h"
#include "common/filing_window_fixture.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zelvarin {
namespace {

using testing::Control;
using testing::FakePrompter;

class FindTest : public testing::FilingWindowTest {
  protected:
    void SetUp() override {
        FilingWindowTest::SetUp();
        // IDs 2, 3 and 4 under the row numbers 1, 2 and 3: the hidden ID column differs from
        // the running number.
        const QString gone = addRecord("10.0.0.99", "");
        addRecord({{"IP地址", "192.168.0.10"}, {"计算机名", "pc-01"}});
        addRecord({{"IP地址", "192.168.0.1"}, {"计算机名", "PC-02"}});
        addRecord({{"IP地址", "10.0.0.3"}, {"计算机名", "srv"}});
        ASSERT_TRUE(OpenDB());
        ASSERT_TRUE(OpenShared(RecordById(gone)));
        ASSERT_TRUE(SharedRecordset().Delete());
        CloseDB();

        openWindow();
        fillScanList();
    }
    void fillScanList() {
        for (const QStringList& row :
             {QStringList{"1", "10.0.0.21", "00-00-00-00-00-21", "WS21", "WG"},
              QStringList{"2", "10.0.0.22", "00-00-00-00-00-22", "", "WG"},
              QStringList{"", "10.0.0.23", "IP无响应", "", ""}})
            new QTreeWidgetItem(ui->scanList, row);
    }
    void TearDown() override {
        if (FindDialog* d = findDialog()) delete d;
        FilingWindowTest::TearDown();
    }

    FindDialog* findDialog() const { return form->findChild<FindDialog*>(names::kFindDialog); }
    static int SelectedRow(const QTreeWidget* list) {
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        return selected.size() == 1 ? list->indexOfTopLevelItem(selected.first()) + 1 : 0;
    }

    FakePrompter prompter;
};

TEST_F(FindTest, EachPressSelectsTheNextMatchingRowThenSaysTheListIsSearched) {
    struct Case {
        const char* what;
        bool filing;  // else the scan list
        const char* text;
        bool wholeCell;
        bool caseSensitive;
        QVector<int> selectedAfterEachPress;  // 0 marks "已搜索指定区域!"
    };
    const Case cases[] = {
        {"opened from the menu, the first row is examined first",
         true,
         "192.168.0.1",
         false,
         false,
         {1, 2, 0}},
        {"whole cell: 192.168.0.1 is not 192.168.0.10",
         true,
         "192.168.0.1",
         true,
         false,
         {2, 0, 0}},
        {"case ignored: pc finds PC-02 and pc-01", true, "pc", false, false, {1, 2, 0}},
        {"case kept: pc finds only pc-01", true, "pc", false, true, {1, 0}},
        {"the hidden ID column is searched: ID 4 is row 3", true, "4", true, false, {3, 0}},
        {"the running-number column is searched", false, "2", true, false, {2, 0}},
        {"a silent row's marker is a cell like any other", false, "ip无响应", false, false, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTreeWidget* list = c.filing ? ui->filingList : ui->scanList;
        (c.filing ? ui->findInFilingAction : ui->findInScanAction)->trigger();
        FindDialog* dialog = findDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(SelectedRow(list), 1);
        Control<QComboBox>(*dialog, names::kFindText)->setEditText(c.text);
        Control<QCheckBox>(*dialog, names::kFindWholeCellCheck)->setChecked(c.wholeCell);
        Control<QCheckBox>(*dialog, names::kFindCaseCheck)->setChecked(c.caseSensitive);
        auto* next = Control<QPushButton>(*dialog, names::kFindNextButton);
        int lastFound = 1;
        for (int expected : c.selectedAfterEachPress) {
            prompter.shown.clear();
            next->click();
            if (expected == 0) {
                ASSERT_EQ(prompter.shown.size(), 1);
                EXPECT_EQ(prompter.shown[0].text, "已搜索指定区域!");
                EXPECT_EQ(prompter.shown[0].title, "提示");
                EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
                // The selection stays on the last match.
                EXPECT_EQ(SelectedRow(list), lastFound);
            } else {
                EXPECT_TRUE(prompter.shown.isEmpty());
                EXPECT_EQ(SelectedRow(list), expected);
                lastFound = expected;
            }
        }
        EXPECT_EQ(Control<QComboBox>(*dialog, names::kFindText)->count(), 0) << "no history";
        Control<QPushButton>(*dialog, names::kFindCancelButton)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(findDialog(), nullptr);
    }
}

TEST_F(FindTest, WindowStaysOpenBesideTheListsAndFollowsTheUser) {
    ui->scanList->clear();
    ui->findInScanAction->trigger();
    EXPECT_EQ(findDialog(), nullptr) << "an empty list opens no window";
    fillScanList();

    ui->findInFilingAction->trigger();
    FindDialog* dialog = findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "查找");
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* text = Control<QComboBox>(*dialog, names::kFindText);
    auto* next = Control<QPushButton>(*dialog, names::kFindNextButton);
    EXPECT_EQ(next->text(), "查找下一个");
    EXPECT_TRUE(next->isEnabled()) << "enabled on opening, with no text yet";
    text->setEditText("s");
    EXPECT_TRUE(next->isEnabled());
    text->setEditText("");
    EXPECT_FALSE(next->isEnabled());
    text->setEditText("10.0.0");

    // The user picks row 2: the search starts below it, not at the first row.
    ui->filingList->setCurrentItem(ui->filingList->topLevelItem(1));
    next->click();
    EXPECT_EQ(SelectedRow(ui->filingList), 3);

    // The menu entry of the other list retargets the open window and keeps its text.
    Control<QCheckBox>(*dialog, names::kFindCaseCheck)->setChecked(true);
    ui->findInScanAction->trigger();
    EXPECT_EQ(findDialog(), dialog);
    EXPECT_EQ(text->currentText(), "10.0.0");
    EXPECT_TRUE(Control<QCheckBox>(*dialog, names::kFindCaseCheck)->isChecked());
    prompter.shown.clear();
    next->click();
    EXPECT_EQ(SelectedRow(ui->scanList), 1);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Enter in the text box searches on, as 查找下一个 does; with no text it does nothing.
    QTest::keyClick(text->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectedRow(ui->scanList), 2);
    text->setEditText("");
    QTest::keyClick(text->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectedRow(ui->scanList), 2);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Escape closes it as 取消 does: the next opening starts empty.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(findDialog(), nullptr);
    ui->findInScanAction->trigger();
    ASSERT_NE(findDialog(), nullptr);
    EXPECT_EQ(Control<QComboBox>(*findDialog(), names::kFindText)->currentText(), "");
    EXPECT_FALSE(Control<QCheckBox>(*findDialog(), names::kFindCaseCheck)->isChecked());
}

}  // namespace
}  // namespace zelvarin
