#include "gui/monitor/comparison_commands.h"

#include "core/filing/filing_schema.h"
#include "core/memory/memory_database.h"
#include "core/monitor/comparison.h"
#include "gui/widgets/list_images.h"

#include <QCheckBox>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <utility>

namespace zelvarin {

namespace {

// Columns as the lists hold them: "IP地址" is sub-item 1, "MAC地址" sub-item 2.
constexpr int kIpColumn = 1;
constexpr int kMacColumn = 2;
constexpr int kStampColumn = 1;
constexpr int kFindingColumn = 2;

AddressPair PairOf(const QTreeWidgetItem* item) {
    return {item->text(kIpColumn), item->text(kMacColumn)};
}

// The filing list's rows in ascending ID order (the hidden ID column), whatever the list's
// sort, so the record filed first wins a lookup, as in zelvarin-cli; listRows maps each
// lookup row back to its row in the list. Rows without a numeric ID come last, as listed.
struct FilingRows {
    FilingLookup lookup;
    QVector<int> listRows;
};

FilingRows ReadFilingList(const QTreeWidget* list) {
    const int n = list->topLevelItemCount();
    QVector<std::pair<bool, qlonglong>> keys(n);
    for (int i = 0; i < n; ++i) {
        bool numeric = false;
        const qlonglong id = list->topLevelItem(i)->text(kFilingListIdColumn).toLongLong(&numeric);
        keys[i] = {!numeric, numeric ? id : 0};
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    QVector<AddressPair> rows;
    rows.reserve(n);
    for (int i : order) rows.append(PairOf(list->topLevelItem(i)));
    return {FilingLookup(std::move(rows)), std::move(order)};
}

CompareChecks ChecksOf(const ComparisonCommands::Controls& c) {
    return {c.compareIpCheck->isChecked(), c.compareMacCheck->isChecked()};
}

void SelectOnly(QTreeWidget* list, QTreeWidgetItem* item) {
    list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QTreeWidgetItem* SelectedRow(const QTreeWidget* list) {
    QTreeWidgetItem* current = list->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

QTreeWidgetItem* AddFinding(QTreeWidget* findingsList, const QIcon& findingImage,
                            const QDateTime& at) {
    auto* item = new QTreeWidgetItem(findingsList);
    item->setIcon(0, findingImage);
    item->setText(kStampColumn, FindingStamp(at));
    return item;
}

ComparisonCommands::ComparisonCommands(Controls controls, QObject* parent)
    : QObject(parent), c_(controls), findingImage_(ListImage(kImageFinding)) {}

void ComparisonCommands::compareAll() {
    QTreeWidget* scan = c_.scanList;
    const int n = scan->topLevelItemCount();
    if (n == 0) return;
    if (c_.clearBeforeCompareCheck->isChecked()) c_.findingsList->clear();

    QVector<AddressPair> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(PairOf(scan->topLevelItem(i)));
    const FilingRows filing = ReadFilingList(c_.filingList);
    const FullComparison result = CompareAll(rows, filing.lookup, ChecksOf(c_));
    // The walk selects each scan row in turn and ends on the last.
    SelectOnly(scan, scan->topLevelItem(n - 1));
    writeFindings(result.findings);
    settleFilingList(result.trace, filing.listRows);
    tellCompared(result.details, std::move(rows));
}

void ComparisonCommands::compareSelected() {
    QTreeWidget* scan = c_.scanList;
    if (scan->topLevelItemCount() == 0) return;
    QTreeWidgetItem* item = SelectedRow(scan);
    if (!item) {
        item = scan->topLevelItem(0);
        SelectOnly(scan, item);
    }
    const AddressPair row = PairOf(item);
    // Cleared before the silent-row test: comparing a silent row with clearing on leaves an
    // empty findings list.
    if (c_.clearBeforeCompareCheck->isChecked()) c_.findingsList->clear();

    LookupTrace trace;
    QStringList findings;
    QVector<Finding> details;
    const FilingRows filing = ReadFilingList(c_.filingList);
    CompareScanRow(filing.lookup, row, ChecksOf(c_), trace, findings, &details);
    writeFindings(findings);
    settleFilingList(trace, filing.listRows);
    tellCompared(details, {row});
}

void ComparisonCommands::tellCompared(const QVector<Finding>& details, QVector<AddressPair> rows) {
    ComparisonRecord record;
    record.at = now_();
    record.findings = details;
    record.compared = std::move(rows);
    record.checks = ChecksOf(c_);
    record.sensor = LocalSensorName();
    emit compared(record);
}

void ComparisonCommands::writeFindings(const QStringList& findings) {
    for (const QString& text : findings)
        AddFinding(c_.findingsList, findingImage_, now_())->setText(kFindingColumn, text);
    if (!findings.isEmpty()) emit findingsWritten(findings);
}

void ComparisonCommands::settleFilingList(const LookupTrace& trace, const QVector<int>& listRows) {
    if (!trace.selectedRow) return;
    SelectOnly(c_.filingList, c_.filingList->topLevelItem(listRows.at(*trace.selectedRow)));
    // Hidden in the notification area, the window leaves the focus alone.
    if (trace.focusFilingList && c_.window && c_.window->isVisible()) c_.filingList->setFocus();
}

}  // namespace zelvarin
