/*
 * Opens the find window over the scan list or the filing list. Both slots go through open(). It
 * selects the list's first row, creates the window only when none exists, points the window at
 * that list and brings it forward.
 */
#include "gui/import/find_commands.h"

#include "gui/import/find_dialog.h"
#include "gui/widgets/selected_row.h"

#include <QTreeWidget>

namespace zelvarin {

FindCommands::FindCommands(QTreeWidget* scanList, QTreeWidget* filingList, QWidget* window,
                           QObject* parent)
    : QObject(parent), scanList_(scanList), filingList_(filingList), window_(window) {}

FindDialog* FindCommands::dialog() const {
    return dialog_;
}

void FindCommands::findInScanList() {
    open(scanList_);
}

void FindCommands::findInFilingList() {
    open(filingList_);
}

void FindCommands::open(QTreeWidget* list) {
    if (!list || list->topLevelItemCount() == 0) return;
    SelectListRow(list, list->topLevelItem(0));
    // The window deletes itself on close, so the QPointer reads null and the next call builds a
    // fresh one.
    if (!dialog_) dialog_ = new FindDialog(window_);
    dialog_->searchFromFirstRow(list);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

}  // namespace zelvarin
