/*
 * Drives FilingListPanel against the fixture's database through a plain QTreeWidget and QLabel,
 * with RecordingPanel standing in for the editor. Each test adds records directly and calls reload
 * to fill the list. It then runs the panel's check, delete and edit commands and reads back the
 * rows, the count label and the prompts FakePrompter recorded. Queued prompter answers decide the
 * confirmation dialogs. Reload lists rows in id order, so tests sort the list first to show that
 * commands act on the records rather than on row positions.
 */
#include "gui/filing/filing_list_panel.h"

#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"

#include "common/fake_prompter.h"
#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace zelvarin {
namespace {

using testing::FakePrompter;

// The panel with the editor replaced by a record of the ids it was opened with, and no
// event processing before a reload.
class RecordingPanel : public FilingListPanel {
  public:
    RecordingPanel(QTreeWidget* list, QLabel* label, QStringList& opened)
        : FilingListPanel(list, label, nullptr), opened_(opened) {}

  protected:
    void openEditor(const QString& recordId) override { opened_ << recordId; }
    void letInputThrough() override {}

  private:
    QStringList& opened_;
};

class FilingListTest : public testing::FilingDbTest {
  protected:
    void SetUp() override {
        FilingDbTest::SetUp();
        // The list gets 18 columns and the panel's own headers before the panel is built on it.
        list.setColumnCount(18);
        list.setHeaderLabels(FilingListHeaders());
        controller = std::make_unique<RecordingPanel>(&list, &label, editorOpenedWith);
    }

    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(c);
        return out;
    }
    // The id column holds the record id, the same value addRecord returns.
    QStringList ids() const { return column(FilingListPanel::kIdColumn); }
    void check(int row) { list.topLevelItem(row)->setCheckState(0, Qt::Checked); }
    int checkedCount() const {
        int n = 0;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            n += list.topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    }
    // Three records, listed sorted by IP descending as a header click would leave them.
    QStringList addThreeAndSortDescending() {
        QStringList added;
        for (const char* ip : {"10.0.0.2", "10.0.0.1", "10.0.0.3"})
            added << addRecord(QString::fromUtf8(ip), QString());
        // Records go in as .2, .1, .3, so id order differs from IP order; sorting column 1
        // descending then puts .3 first, the last record added.
        controller->reload();
        list.sortItems(1, Qt::DescendingOrder);
        return added;
    }

    QTreeWidget list;
    QLabel label;
    std::unique_ptr<RecordingPanel> controller;
    QStringList editorOpenedWith;
    FakePrompter prompter;
};

TEST_F(FilingListTest, ReloadShowsColumnsByNameInListOrder) {
    Fields all;
    // Stored column 0 is skipped and every other column i gets "vi", so each value shows where its
    // stored field lands in the list.
    for (int i = 1; i < kFilingColumnCount; ++i)
        all << qMakePair(FilingColumns()[i], QStringLiteral("v%1").arg(i));
    const QString full = addRecord(all);
    const QString partial =
        addRecord(QStringLiteral("10.0.0.9"), QStringLiteral("AA-BB-CC-DD-EE-FF"));
    controller->reload();

    ASSERT_EQ(list.topLevelItemCount(), 2);
    QStringList first;
    for (int c = 0; c < 18; ++c) first << list.topLevelItem(0)->text(c);
    // Stored order is room, department, person; the list shows department, person, room.
    EXPECT_EQ(first, (QStringList{"1", "v1", "v2", "v4", "v5", "v3", "v6", "v7", "v8", "v9", "v10",
                                  "v11", "v12", "v13", "v14", "v15", "v16", full}));
    QStringList second;
    for (int c = 0; c < 18; ++c) second << list.topLevelItem(1)->text(c);
    // Fields left unset come back as empty strings; QStringList(18) holds 18 empty strings to
    // compare against.
    QStringList expected(18);
    expected[0] = "2";
    expected[1] = "10.0.0.9";
    expected[2] = "AA-BB-CC-DD-EE-FF";
    expected[17] = partial;
    EXPECT_EQ(second, expected);
    // Only the first row's icon is checked, in column 0.
    EXPECT_FALSE(list.topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(label.text(), QStringLiteral("已备案2 个IP"));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(FilingListTest, EmptyTableGivesEmptyListAndZeroCount) {
    label.setText(QStringLiteral("old"));
    controller->reload();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(label.text(), QStringLiteral("已备案0 个IP"));
}

TEST_F(FilingListTest, ReloadRenumbersInIdOrderAndClearsChecks) {
    const QStringList added = addThreeAndSortDescending();
    ASSERT_EQ(column(1), (QStringList{"10.0.0.3", "10.0.0.2", "10.0.0.1"}));
    controller->checkAll();
    controller->reload();
    EXPECT_EQ(ids(), added);
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(checkedCount(), 0);
    // Rows carry an unchecked box, not merely no box at all.
    EXPECT_EQ(list.topLevelItem(0)->data(0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(FilingListTest, CheckAllNoneAndInvert) {
    for (int i = 1; i <= 3; ++i) addRecord(QStringLiteral("10.0.0.%1").arg(i), QString());
    controller->reload();
    controller->checkAll();
    EXPECT_EQ(checkedCount(), 3);
    controller->checkNone();
    EXPECT_EQ(checkedCount(), 0);
    // Example: three rows with only row 1 checked; inverting checks rows 0 and 2, and inverting
    // again leaves row 1 alone checked.
    check(1);
    controller->invertChecks();
    EXPECT_EQ(list.topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list.topLevelItem(1)->checkState(0), Qt::Unchecked);
    controller->invertChecks();
    EXPECT_EQ(checkedCount(), 1);
    EXPECT_EQ(list.topLevelItem(1)->checkState(0), Qt::Checked);
}

TEST_F(FilingListTest, DeleteSelectedAsksThenDeletesThatRecordFromASortedList) {
    const QStringList added = addThreeAndSortDescending();
    list.setCurrentItem(list.topLevelItem(0));  // 10.0.0.3, the third record added
    // The queued Ok confirms; the second prompt shown afterwards is the success notice.
    prompter.answers = {Prompter::Ok};
    controller->deleteSelected();

    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("确认要删除此条备案记录吗?"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_EQ(prompter.shown[0].defaultButton, Prompter::Cancel);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("删除成功!"));
    EXPECT_EQ(prompter.shown[1].title, QStringLiteral("提示"));
    EXPECT_EQ(prompter.shown[1].icon, Prompter::Icon::Information);
    // Row 0 of the sorted list was added[2]; the reload then lists the other two in id order,
    // renumbered from 1.
    EXPECT_EQ(ids(), (QStringList{added[0], added[1]}));
    EXPECT_EQ(column(0), (QStringList{"1", "2"}));
    EXPECT_EQ(label.text(), QStringLiteral("已备案2 个IP"));
}

TEST_F(FilingListTest, DeclinedDeletionsChangeNothing) {
    const QStringList added = addThreeAndSortDescending();
    controller->checkAll();
    // Each command asks once, and a Cancel leaves the records, the checks and the descending sort
    // untouched, so no reload takes place.
    prompter.answers = {Prompter::Cancel, Prompter::Cancel};
    controller->deleteSelected();
    controller->deleteChecked();
    EXPECT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(recordCount(), 3);
    EXPECT_EQ(checkedCount(), 3);
    EXPECT_EQ(column(1), (QStringList{"10.0.0.3", "10.0.0.2", "10.0.0.1"}));
}

TEST_F(FilingListTest, DeleteCheckedDeletesExactlyTheCheckedRecords) {
    const QStringList added = addThreeAndSortDescending();
    check(0);  // 10.0.0.3
    check(2);  // 10.0.0.1
    prompter.answers = {Prompter::Ok};
    controller->deleteChecked();

    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("确认要删除所有选中记录备案记录吗?删除将不可恢复!"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Ok | Prompter::Cancel);
    EXPECT_EQ(prompter.shown[0].defaultButton, Prompter::Cancel);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("删除成功!"));
    EXPECT_EQ(ids(), QStringList{added[0]});
    EXPECT_EQ(column(0), QStringList{"1"});
    EXPECT_EQ(checkedCount(), 0);
}

// With nothing checked the command still asks, reports success and reloads, which undoes the
// descending sort.
TEST_F(FilingListTest, DeleteCheckedWithNothingCheckedStillReloadsAndReports) {
    addThreeAndSortDescending();
    prompter.answers = {Prompter::Ok};
    controller->deleteChecked();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("删除成功!"));
    EXPECT_EQ(recordCount(), 3);
    EXPECT_EQ(column(1), (QStringList{"10.0.0.2", "10.0.0.1", "10.0.0.3"}));  // ID order again
}

TEST_F(FilingListTest, AddAndEditCommandsPassTheRecordToTheEditor) {
    controller->editSelected();  // empty list: nothing
    controller->deleteSelected();
    EXPECT_TRUE(editorOpenedWith.isEmpty());
    EXPECT_TRUE(prompter.shown.isEmpty());
    controller->addRecord();
    // Adding opens the editor with an empty id.
    EXPECT_EQ(editorOpenedWith, QStringList{QString()});

    const QStringList added = addThreeAndSortDescending();
    list.setCurrentItem(list.topLevelItem(1));  // 10.0.0.2
    controller->editSelected();
    EXPECT_EQ(editorOpenedWith.last(), added[0]);
    // After a reload the first row counts as selected.
    controller->reload();
    controller->editSelected();
    EXPECT_EQ(editorOpenedWith.last(), added[0]);
}

TEST_F(FilingListTest, DatabaseFailureIsReportedAndTheProgramCarriesOn) {
    {
        // Writing plain text over the file makes it unreadable as a database.
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    controller->reload();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("运行错误"));
    EXPECT_TRUE(
        prompter.shown[0].text.startsWith(QStringLiteral("错误：%1\r\n").arg(kDbErrNotADatabase)));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    // The failed reload leaves the damaged file byte for byte as it was, neither recreated nor
    // overwritten.
    EXPECT_EQ(testing::ReadBytes(dbPath()), QByteArray("not a database"));
}

}  // namespace
}  // namespace zelvarin
