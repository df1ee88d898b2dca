/*
 * Runs the two workbook exports and reports how each ended. Each slot gathers its input, runs the
 * export inside a block that holds a BusyCursor, then passes the ExportResult to Finish. Finish
 * opens the new file on Done, shows NoRecordsMessage on NoRecords, and shows the run error with
 * its number and description on Failed.
 */
#include "gui/filing/workbook_export_commands.h"

#include "core/export/filing_sheet.h"
#include "core/export/scan_sheet.h"
#include "core/filing/database.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/file_opener.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/scan_list_rows.h"

namespace zelvarin {

namespace {

void Finish(QWidget* window, const ExportResult& r) {
    switch (r.status) {
        case ExportResult::Status::Done:
            OpenOrSayWhere(window, r.path);
            break;
        case ExportResult::Status::NoRecords:
            CurrentPrompter().message(window, NoRecordsMessage(), QString(), Prompter::Icon::None);
            break;
        case ExportResult::Status::Failed:
            ShowRunError(window, r.number, r.description);
            break;
    }
}

}  // namespace

WorkbookExportCommands::WorkbookExportCommands(QTreeWidget* scanList, QWidget* window,
                                               QObject* parent)
    : QObject(parent), scanList_(scanList), window_(window) {}

void WorkbookExportCommands::exportFilingTable() {
    ExportResult r;
    {
        // Destroyed at the end of the block, before Finish, so it no longer exists while a message
        // box waits on the user.
        BusyCursor busy;
        r = ExportFilingTableToTemp(DatabasePath());
    }
    Finish(window_, r);
}

void WorkbookExportCommands::exportScanList() {
    // With the scan list gone, the QPointer is null and nothing is exported or said.
    if (!scanList_) return;
    QStringList headers;
    // Header texts in column order, hidden columns included, since columnCount counts them.
    for (int c = 0; c < scanList_->columnCount(); ++c) headers << scanList_->headerItem()->text(c);
    ExportResult r;
    {
        BusyCursor busy;
        r = ExportScanListToTemp(headers, ScanRowsOf(scanList_));
    }
    Finish(window_, r);
}

}  // namespace zelvarin
