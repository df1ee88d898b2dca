#pragma once

#include <QChar>
#include <QFlags>
#include <QStringList>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace zelvarin {

// The operations every report-style list shares: sorting by a clicked column, extended
// styles and check marks. Lists are QTreeWidgets without tree decoration; a row is a
// top-level item, column 0 its text, column n its sub-item n.

// What a list may show beyond its report look.
enum class ListStyle {
    GridLines = 0x1,      // lines between rows and columns
    CheckBoxes = 0x2,     // a check box in front of each row
    FullRowSelect = 0x4,  // a click selects the whole row
};
Q_DECLARE_FLAGS(ListStyles, ListStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(ListStyles)

// Report look: flat rows of equal height, one line each, 16-pixel images, clickable headers
// that keep their widths, one row selected at a time, a cut-off cell's text as its tip.
void MakeReportList(QTreeWidget* list);
// Width in twips; 0 hides the column.
void SetColumnWidthTwips(QTreeWidget* list, int column, int twips);

// What a list shows of a line break in a cell: rows stay one line high, the text itself
// (and the database) keeps the break.
inline constexpr QChar kLineBreakMark = QChar(0x21B5);  // ↵
QString ShownOnOneLine(QString text);

// The parts of a cell besides its text.
enum CellParts { kCellTextOnly = 0, kCellIcon = 1, kCellCheckBox = 2 };
// The width a cell of `list` needs to show `text` uncut, in the list's own font and style.
int CellWidthFor(const QTreeWidget* list, const QString& text, int parts = kCellTextOnly);
// Keeps the column's width where the widest sample fits, and widens it where it does not.
void WidenColumnToFit(QTreeWidget* list, int column, const QStringList& samples,
                      int parts = kCellTextOnly);

// Sort state kept with each list: SortKey (0-based column) and SortOrder (0 ascending,
// 1 descending). A list starts at column 0, ascending.
int ListViewSortKey(const QTreeWidget* list);
int ListViewSortOrder(const QTreeWidget* list);

// A header click on column `column` (0-based): records the column, flips the direction
// whatever the column, then sorts when `kind` is not kCompareNone.
void ListViewColumnClick(QTreeWidget* list, int column, int kind);
// Wires the list's header so that each click runs ListViewColumnClick with the kind the
// rule gives for the clicked column.
void ConnectColumnClick(QTreeWidget* list, std::function<int(int)> kindForColumn);

// Sorts the rows in place by `column` under the comparison `kind`; direction 0 ascending,
// 1 descending. Check marks, selection and the current row travel with their rows.
void SortListView(QTreeWidget* list, int column, int kind, int direction);
// The comparison of the sort in progress (column and kind set by the last SortListView):
// -1, 0 or 1, negated when direction is 1.
int CompareListItems(const QTreeWidgetItem* first, const QTreeWidgetItem* second, int direction);

// Adds styles to the list's; returns whether they were taken.
bool AddListStyle(QTreeWidget* list, ListStyles styles);
ListStyles ListStyleOf(const QTreeWidget* list);

// Check marks. Rows are counted from 1.
void CheckAllItems(QTreeWidget* list, bool checked);
bool SetItemChecked(QTreeWidget* list, int row, bool checked);
void InvertChecks(QTreeWidget* list);
// A row is checked unless its box is empty; a row without a box counts as checked.
bool IsItemChecked(const QTreeWidget* list, int row);

}  // namespace zelvarin
