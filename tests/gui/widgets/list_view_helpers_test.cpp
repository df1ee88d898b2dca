/*
 * Checks the list helpers on report-style QTreeWidget lists. SortListView sorts by a column using
 * a comparison kind and a direction (0 ascending, 1 descending) and remembers them;
 * ListViewSortKey and ListViewSortOrder read them back, and CompareListItems reuses them.
 * ConnectColumnClick makes header clicks sort with a direction that flips on every click.
 * Check-mark helpers address rows from 1, and AddListStyle adds style flags on top of those
 * already set.
 */
#include "gui/widgets/list_view_helpers.h"

#include "core/lists/list_compare.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

namespace {

// A report list whose rows are given as column texts.
std::unique_ptr<QTreeWidget> List(const std::vector<QStringList>& rows, int columns = 3) {
    // Rows with fewer texts than there are columns leave the remaining cells empty.
    auto list = std::make_unique<QTreeWidget>();
    MakeReportList(list.get());
    list->setColumnCount(columns);
    for (const QStringList& r : rows) list->addTopLevelItem(new QTreeWidgetItem(r));
    return list;
}

// Reads one column's texts from top to bottom, showing the current row order.
QStringList Column(const QTreeWidget& list, int column) {
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(column);
    return out;
}

QList<bool> Checks(const QTreeWidget& list) {
    QList<bool> out;
    // Rows are numbered from 1, which is how IsItemChecked addresses them.
    for (int row = 1; row <= list.topLevelItemCount(); ++row) out << IsItemChecked(&list, row);
    return out;
}

}  // namespace

TEST(SortListView, EachKindInBothDirections) {
    const struct {
        const char* what;
        int kind;
        QStringList cells;
        QStringList ascending;
    } cases[] = {
        {"ip",
         kCompareIp,
         {"192.168.0.10", "10.0.0.1", "192.168.0.9", "9.0.0.1"},
         {"9.0.0.1", "10.0.0.1", "192.168.0.9", "192.168.0.10"}},
        {"number", kCompareNumber, {"10", "2", "33", "1"}, {"1", "2", "10", "33"}},
        {"exact text", kCompareText, {"b", "2", "B", "10", "a"}, {"10", "2", "B", "a", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<QStringList> rows;
        for (const QString& cell : c.cells) rows.push_back({"x", cell});
        auto list = List(rows);
        SortListView(list.get(), 1, c.kind, 0);
        EXPECT_EQ(Column(*list, 1), c.ascending) << c.what;
        SortListView(list.get(), 1, c.kind, 1);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Column(*list, 1), descending) << c.what;
        // Both values record the last call: column 1, direction 1.
        EXPECT_EQ(ListViewSortKey(list.get()), 1);
        EXPECT_EQ(ListViewSortOrder(list.get()), 1);
    }
}

TEST(SortListView, RowsTravelWholeWithTheirMarksAndSelection) {
    auto list = List({{"1", "10.0.0.3", "c"}, {"2", "10.0.0.1", "a"}, {"3", "10.0.0.2", "b"}});
    AddListStyle(list.get(), ListStyle::CheckBoxes);
    // Row 1 is the first row.
    SetItemChecked(list.get(), 1, true);          // the 10.0.0.3 row
    list->setCurrentItem(list->topLevelItem(2));  // the 10.0.0.2 row, selected
    SortListView(list.get(), 1, kCompareIp, 0);
    EXPECT_EQ(Column(*list, 0), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(Column(*list, 2), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(Checks(*list), (QList<bool>{false, false, true}));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(1), "10.0.0.2");
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(1), "10.0.0.2");
}

TEST(SortListView, UnreadableCellsDoNotDisturbTheOthersAndEqualRowsKeepTheirOrder) {
    // "x" and "" are not numbers.
    auto list = List({{"a", "10"}, {"b", "x"}, {"c", "2"}, {"d", ""}, {"e", "2"}, {"f", "1"}});
    SortListView(list.get(), 1, kCompareNumber, 0);
    // The equal "2" rows keep c before e, and the unreadable rows b and d end up last in their
    // original order.
    EXPECT_EQ(Column(*list, 0), (QStringList{"f", "c", "e", "a", "b", "d"}));
    SortListView(list.get(), 1, kCompareNumber, 1);
    // Descending also keeps the readable cells first, from 10 down to 1.
    EXPECT_EQ(Column(*list, 1).mid(0, 4), (QStringList{"10", "2", "2", "1"}));
    // The comparison itself finds them equal to anything.
    EXPECT_EQ(CompareListItems(list->topLevelItem(0), list->topLevelItem(4), 0), 0);
}

// With the same items, the sign of the result flips when the third argument changes from 0 to 1,
// and it follows whichever column and kind the last sort used.
TEST(SortListView, CompareListItemsUsesTheColumnAndKindOfTheLastSort) {
    auto list = List({{"10", "b"}, {"9", "a"}});
    QTreeWidgetItem* ten = list->topLevelItem(0);
    QTreeWidgetItem* nine = list->topLevelItem(1);
    SortListView(list.get(), 0, kCompareNumber, 0);
    EXPECT_EQ(CompareListItems(nine, ten, 0), -1);
    EXPECT_EQ(CompareListItems(nine, ten, 1), 1);
    SortListView(list.get(), 0, kCompareText, 0);
    EXPECT_EQ(CompareListItems(nine, ten, 0), 1);  // "9" after "10" as text
    SortListView(list.get(), 1, kCompareText, 0);
    EXPECT_EQ(CompareListItems(nine, ten, 0), -1);  // "a" before "b"
}

TEST(ListViewColumnClick, DirectionFlipsOnEveryClickWhateverTheColumn) {
    auto list = List({{"1", "10.0.0.2", "x"}, {"2", "10.0.0.10", "y"}, {"3", "10.0.0.1", "z"}});
    // ScanListCompareKind supplies each column's kind; the first click sorts descending.
    ConnectColumnClick(list.get(), ScanListCompareKind);
    list->header()->sectionClicked(1);  // first click: descending
    EXPECT_EQ(Column(*list, 1), (QStringList{"10.0.0.10", "10.0.0.2", "10.0.0.1"}));
    list->header()->sectionClicked(1);
    EXPECT_EQ(Column(*list, 1), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.10"}));
    // A column the scan list does not sort: no row moves, but the direction flips.
    list->header()->sectionClicked(2);
    EXPECT_EQ(Column(*list, 1), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.10"}));
    EXPECT_EQ(ListViewSortKey(list.get()), 2);
    EXPECT_EQ(ListViewSortOrder(list.get()), 1);
    // The direction is shared by all columns, so after the flip on column 2 this click sorts
    // ascending.
    list->header()->sectionClicked(1);  // so this one sorts ascending
    EXPECT_EQ(Column(*list, 1), (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.10"}));
    EXPECT_EQ(ListViewSortOrder(list.get()), 0);
}

// On an empty list every helper does nothing, and row 1 is out of range, so setting fails and
// reading gives false.
TEST(CheckMarks, EmptyAndFullLists) {
    auto empty = List({});
    AddListStyle(empty.get(), ListStyle::CheckBoxes);
    CheckAllItems(empty.get(), true);
    InvertChecks(empty.get());
    EXPECT_EQ(empty->topLevelItemCount(), 0);
    EXPECT_FALSE(SetItemChecked(empty.get(), 1, true));
    EXPECT_FALSE(IsItemChecked(empty.get(), 1));

    auto list = List({{"1"}, {"2"}, {"3"}, {"4"}});
    AddListStyle(list.get(), ListStyle::CheckBoxes);
    EXPECT_EQ(Checks(*list), (QList<bool>{false, false, false, false}));
    CheckAllItems(list.get(), true);
    EXPECT_EQ(Checks(*list), (QList<bool>{true, true, true, true}));
    CheckAllItems(list.get(), false);
    EXPECT_EQ(Checks(*list), (QList<bool>{false, false, false, false}));

    EXPECT_TRUE(SetItemChecked(list.get(), 2, true));
    EXPECT_TRUE(SetItemChecked(list.get(), 4, true));
    // Row 5 is past the end and row 0 comes before the first row, so both are refused and nothing
    // changes.
    EXPECT_FALSE(SetItemChecked(list.get(), 5, true));
    EXPECT_FALSE(SetItemChecked(list.get(), 0, true));
    InvertChecks(list.get());
    EXPECT_EQ(Checks(*list), (QList<bool>{true, false, true, false}));
    InvertChecks(list.get());
    EXPECT_EQ(Checks(*list), (QList<bool>{false, true, false, true}));
}

TEST(AddListStyle, StylesAccumulateAndNewRowsGetAnEmptyBox) {
    auto list = List({{"1"}});
    // Adding a style that is already set still returns true, and the flags accumulate;
    // FullRowSelect makes selection work on whole rows.
    EXPECT_TRUE(AddListStyle(list.get(), ListStyle::FullRowSelect));
    EXPECT_TRUE(AddListStyle(list.get(), ListStyle::CheckBoxes));
    EXPECT_TRUE(AddListStyle(list.get(), ListStyle::GridLines));
    EXPECT_TRUE(AddListStyle(list.get(), ListStyle::GridLines));
    EXPECT_EQ(ListStyleOf(list.get()),
              ListStyle::FullRowSelect | ListStyle::CheckBoxes | ListStyle::GridLines);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);

    list->addTopLevelItem(new QTreeWidgetItem(QStringList{"2"}));
    // A row created with the list as its parent also gets an empty check box.
    new QTreeWidgetItem(list.get(), QStringList{"3"});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked) << i;

    // Without the style a row has no box; the marks read as in the list control: checked.
    auto plain = List({{"1"}});
    EXPECT_FALSE(plain->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
    EXPECT_TRUE(IsItemChecked(plain.get(), 1));
}
