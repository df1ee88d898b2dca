/*
 * Opens the workbook import window modally, on the stack, each time it is asked. While the window
 * is open, each importEnded it sends is passed on as filingTableChanged.
 */
#include "gui/import/workbook_import_command.h"

#include "gui/import/workbook_import_dialog.h"

namespace zelvarin {

WorkbookImportCommand::WorkbookImportCommand(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {}

void WorkbookImportCommand::open() {
    WorkbookImportDialog dialog(window_);
    connect(&dialog, &WorkbookImportDialog::importEnded, this,
            &WorkbookImportCommand::filingTableChanged);
    dialog.exec();
}

}  // namespace zelvarin
