/*
 * Runs the two comparison commands over the scan, filing and monitor lists. Each command reads
 * address pairs out of the lists and hands them, with the two check boxes, to the core comparison.
 * It then writes the returned findings as monitor rows and applies the returned lookup trace to
 * the filing list's selection and focus. The scan list's selection is set before the findings are
 * written, and the filing list is settled last, so its focus change is the final one.
 */
#include "gui/monitor/comparison_controller.h"

#include "core/monitor/comparison.h"

#include <QAbstractButton>
#include <QTreeWidget>

namespace zelvarin {

namespace {

// Columns as the lists hold them: "IP地址" is sub-item 1, "MAC地址" sub-item 2.
constexpr int kIpColumn = 1;
constexpr int kMacColumn = 2;
constexpr int kStampColumn = 1;
constexpr int kFindingColumn = 2;

// Column 0 is not read; an item with empty cells gives an empty IP or MAC.
AddressPair PairOf(const QTreeWidgetItem* item) {
    return {item->text(kIpColumn), item->text(kMacColumn)};
}

// Copies the filing list from top to bottom, so the lookup's row numbers match the list's own
// top-level indices, which settleFilingList uses to select by index.
FilingLookup ReadFilingList(const QTreeWidget* list) {
    QVector<AddressPair> rows;
    const int n = list->topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(PairOf(list->topLevelItem(i)));
    return FilingLookup(std::move(rows));
}

// The IP check (Check2) comes first, then the MAC check (Check3), read once per command.
CompareChecks ChecksOf(const ComparisonController::Controls& c) {
    return {c.Check2->isChecked(), c.Check3->isChecked()};
}

void SelectOnly(QTreeWidget* list, QTreeWidgetItem* item) {
    list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Prefers the current item when it is also selected; otherwise takes the first selected item. For
// example, with current row 5 unselected and row 2 selected, it gives row 2; with nothing
// selected, nullptr.
QTreeWidgetItem* SelectedRow(const QTreeWidget* list) {
    QTreeWidgetItem* current = list->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

QTreeWidgetItem* AddFinding(QTreeWidget* monitorList, const QIcon& findingImage,
                            const QDateTime& at) {
    auto* item = new QTreeWidgetItem(monitorList);
    item->setIcon(0, findingImage);
    item->setText(kStampColumn, FindingStamp(at));
    return item;
}

void ComparisonController::Command3_Click() {
    QTreeWidget* scan = c_.ListView1;
    const int n = scan->topLevelItemCount();
    // An empty scan list returns before the clear, so the monitor list keeps its rows even with
    // Check5 on.
    if (n == 0) return;
    if (c_.Check5->isChecked()) c_.ListView3->clear();

    QVector<AddressPair> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(PairOf(scan->topLevelItem(i)));
    const FullComparison result = CompareAll(rows, ReadFilingList(c_.ListView2), ChecksOf(c_));
    // The walk selects each scan row in turn and ends on the last.
    SelectOnly(scan, scan->topLevelItem(n - 1));
    writeFindings(result.findings);
    settleFilingList(result.trace);
}

void ComparisonController::Command4_Click() {
    QTreeWidget* scan = c_.ListView1;
    if (scan->topLevelItemCount() == 0) return;
    QTreeWidgetItem* item = SelectedRow(scan);
    if (!item) {
        item = scan->topLevelItem(0);
        SelectOnly(scan, item);
    }
    const AddressPair row = PairOf(item);
    // Cleared before the silent-row test: comparing a silent row with Check5 on leaves an
    // empty monitor list.
    if (c_.Check5->isChecked()) c_.ListView3->clear();

    LookupTrace trace;
    QStringList findings;
    CompareScanRow(ReadFilingList(c_.ListView2), row, ChecksOf(c_), trace, findings);
    writeFindings(findings);
    settleFilingList(trace);
}

void ComparisonController::writeFindings(const QStringList& findings) {
    // Each row takes its own now(), so the stamps within one comparison may differ; the rows keep
    // the findings' order.
    for (const QString& text : findings)
        AddFinding(c_.ListView3, c_.findingImage, now())->setText(kFindingColumn, text);
}

void ComparisonController::settleFilingList(const LookupTrace& trace) {
    // A trace without a selected row leaves the filing list's selection and focus untouched.
    if (!trace.selectedRow) return;
    SelectOnly(c_.ListView2, c_.ListView2->topLevelItem(int(*trace.selectedRow)));
    // Hidden in the notification area, the window leaves the focus alone.
    if (trace.focusFilingList && c_.window && c_.window->isVisible()) c_.ListView2->setFocus();
}

}  // namespace zelvarin
