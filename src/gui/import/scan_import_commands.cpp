/*
 * Files scan rows into the filing table. transferSelected sends the one selected row through
 * ImportIntoFilingTable, matched by IP with the Ask treatment, and replaces the duplicate question
 * with its own Yes/No question. importAll opens ScanImportDialog modally and forwards its
 * importEnded. Both emit filingTableChanged whenever the table may have changed.
 */
#include "gui/import/scan_import_commands.h"

#include "core/import/scan_row_import.h"
#include "gui/filing/db_failure_box.h"
#include "gui/import/scan_import_dialog.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/scan_list_rows.h"
#include "gui/widgets/selected_row.h"

#include <QTreeWidget>

namespace zelvarin {

ScanImportCommands::ScanImportCommands(QTreeWidget* scanList, QWidget* window, QObject* parent)
    : QObject(parent), scanList_(scanList), window_(window) {}

void ScanImportCommands::transferSelected() {
    const QTreeWidgetItem* selected = SelectedListRow(scanList_);
    if (!selected) return;
    ImportHooks hooks;
    // Any answer but Yes ends the transfer with nothing written and nothing said.
    hooks.ask = [this](const ImportRow& row, const QString&) {
        return CurrentPrompter().message(window_, TransferQuestionText(row.ip()),
                                         QStringLiteral("提示"), Prompter::Icon::Information,
                                         Prompter::Yes | Prompter::No,
                                         Prompter::No) == Prompter::Yes
                   ? DuplicateAnswer::Yes
                   : DuplicateAnswer::Cancel;
    };
    const ImportOutcome outcome =
        ImportIntoFilingTable(ScanImportRows({ScanListRow(selected)}),
                              ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Ask, 1), hooks);
    if (!outcome.error.ok()) {
        ReportIfFailed(window_, outcome.error);
        // The signal still fires after an error, because the table may have changed.
        emit filingTableChanged();
        return;
    }
    // The duplicate was declined and nothing was written, so there is no message and no rebuild.
    if (outcome.cancelled) return;
    CurrentPrompter().message(window_, ImportSuccessText(), QStringLiteral("提示"),
                              Prompter::Icon::Warning);
    emit filingTableChanged();
}

void ScanImportCommands::importAll() {
    // Lives on the stack. exec blocks until the window closes, and the window is destroyed on
    // return, which drops the connection with it.
    ScanImportDialog dialog(scanList_, window_);
    connect(&dialog, &ScanImportDialog::importEnded, this, &ScanImportCommands::filingTableChanged);
    dialog.exec();
}

}  // namespace zelvarin
