#include "gui/monitor/comparison_commands.h"

#include "core/memory/memory_database.h"
#include "core/monitor/comparison.h"
#include "gui/widgets/list_images.h"

#include <QCheckBox>
#include <QTreeWidget>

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

FilingLookup ReadFilingList(const QTreeWidget* list) {
    QVector<AddressPair> rows;
    const int n = list->topLevelItemCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append(PairOf(list->topLevelItem(i)));
    return FilingLookup(std::move(rows));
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
    const FullComparison result = CompareAll(rows, ReadFilingList(c_.filingList), ChecksOf(c_));
    // The walk selects each scan row in turn and ends on the last.
    SelectOnly(scan, scan->topLevelItem(n - 1));
    writeFindings(result.findings);
    settleFilingList(result.trace);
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
    CompareScanRow(ReadFilingList(c_.filingList), row, ChecksOf(c_), trace, findings, &details);
    writeFindings(findings);
    settleFilingList(trace);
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

void ComparisonCommands::settleFilingList(const LookupTrace& trace) {
    if (!trace.selectedRow) return;
    SelectOnly(c_.filingList, c_.filingList->topLevelItem(int(*trace.selectedRow)));
    // Hidden in the notification area, the window leaves the focus alone.
    if (trace.focusFilingList && c_.window && c_.window->isVisible()) c_.filingList->setFocus();
}

}  // namespace zelvarin
