// The main window's lists as a user meets them: sorting by header clicks, texts that fit
// their columns, rows of one line, and tips for cut-off cells.
#include "core/monitor/comparison.h"
#include "core/scan/scan_types.h"
#include "gui/monitor/comparison_commands.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/list_view_helpers.h"
#include "gui/widgets/scan_list_rows.h"

#include "common/filing_window_fixture.h"
#include "common/header_click.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

using testing::WaitFor;

// What the list's own delegate asks for, over its rows: the widest cell of a column, the
// tallest of a row. Public in the base class, where the view overrides them.
int ColumnHint(const QTreeWidget* list, int column) {
    return static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(column);
}
int RowHint(const QTreeWidget* list, int row) {
    return static_cast<const QAbstractItemView*>(list)->sizeHintForRow(row);
}

class ListsInUse : public testing::FilingWindowTest {
  protected:
    void SetUp() override {
        FilingWindowTest::SetUp();
        addRecord({{"IP地址", "10.0.0.10"},
                   {"MAC地址", "00-00-00-00-00-0B"},
                   {"使用部门", "财务部第二办公室（东楼三层靠近楼梯的那一间）"},
                   {"计算机名", "b"},
                   {"备注", "第一行\n第二行"}});
        addRecord({{"IP地址", "10.0.0.9"}, {"MAC地址", "00-00-00-00-00-0A"}, {"计算机名", "c"}});
        addRecord({{"IP地址", "10.0.0.100"}, {"MAC地址", "00-00-00-00-00-0C"}, {"计算机名", "a"}});
        openWindow();
        AppendScanRows(ui->scanList, {{"1", "10.0.0.10", "00-00-00-00-00-0B", "B", "WG"},
                                      {"2", "10.0.0.9", "00-00-00-00-00-0A", "C", "WG"},
                                      {"3", "10.0.0.100", "00-00-00-00-00-0C", "A", "WG"}});
    }

    // Asks the list for the tip of the cell at (row, column), as a resting pointer does.
    static void AskForTip(QTreeWidget* list, int row, int column) {
        list->scrollTo(list->model()->index(row, column));
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        const QPoint at(list->header()->sectionViewportPosition(column) + 4, r.center().y());
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    }
};

TEST_F(ListsInUse, EachHeaderClickTurnsTheOrderRound) {
    const struct {
        const char* what;
        QTreeWidget* list;
        int column;
    } cases[] = {
        {"scan list by IP", ui->scanList, 1},
        {"filing list by number", ui->filingList, 0},
        {"filing list by IP", ui->filingList, 1},
        {"filing list by MAC", ui->filingList, 2},
        {"filing list by computer name, off to the right", ui->filingList, 7},
    };
    for (const auto& c : cases) testing::ExpectEachClickReverses(c.list, c.column, c.what);
}

// In the test's font, whatever it is: the widest address, MAC, row number and time show
// whole, beside the check box and the image where the column has them.
TEST_F(ListsInUse, WidestTextsFitTheirColumns) {
    AddFinding(ui->findingsList, ListImage(kImageFinding), QDateTime::currentDateTime());
    const QString stamp = FindingStamp(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)));
    const struct {
        QTreeWidget* list;
        int column;
        QString text;
    } cases[] = {
        {ui->scanList, 1, "255.255.255.255"},     {ui->scanList, 2, "DD-DD-DD-DD-DD-DD"},
        {ui->scanList, 2, "02-77-00-00-00-00"},   {ui->filingList, 0, "10000"},
        {ui->filingList, 1, "255.255.255.255"},   {ui->filingList, 2, "DD-DD-DD-DD-DD-DD"},
        {ui->filingList, 2, "02-77-00-00-00-00"}, {ui->findingsList, 1, stamp},
    };
    for (const auto& c : cases) {
        const std::string what = c.list->objectName().toStdString() + " " +
                                 std::to_string(c.column) + " " + c.text.toStdString();
        ASSERT_GT(c.list->topLevelItemCount(), 0) << what;
        for (int i = 0; i < c.list->topLevelItemCount(); ++i)
            c.list->topLevelItem(i)->setText(c.column, c.text);
        EXPECT_LE(ColumnHint(c.list, c.column), c.list->columnWidth(c.column)) << what;
    }
}

TEST_F(ListsInUse, RowsStayOneLineHighAndLineBreaksShowAsAMark) {
    QTreeWidget* list = ui->filingList;
    const int remarks = 16;
    ASSERT_EQ(list->topLevelItem(0)->text(remarks), "第一行\n第二行");  // the text keeps it
    EXPECT_EQ(RowHint(list, 0), RowHint(list, 1));
    EXPECT_EQ(list->visualItemRect(list->topLevelItem(0)).height(),
              list->visualItemRect(list->topLevelItem(1)).height());
    // The break takes the mark's room on the one line.
    const int withBreak = ColumnHint(list, remarks);
    list->topLevelItem(0)->setText(remarks, QStringLiteral("第一行") + kLineBreakMark + "第二行");
    EXPECT_EQ(ColumnHint(list, remarks), withBreak);
}

TEST_F(ListsInUse, CutOffCellsShowTheirWholeTextAsATip) {
    QTreeWidget* filing = ui->filingList;
    const QString department = filing->topLevelItem(0)->text(3);
    AskForTip(filing, 0, 3);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(department)) << QToolTip::text().toStdString();

    // A cell shown whole has no tip.
    AskForTip(filing, 0, 1);
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, 2000));

    // The scan list keeps its own row tip: a cut-off name does not get one of its own.
    ui->scanList->topLevelItem(0)->setText(3, "WWWWWWWWWWWWWWW");
    AskForTip(ui->scanList, 0, 3);
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text().contains("WWWWWWWWWWWWWWW"));
}

}  // namespace
}  // namespace zelvarin
