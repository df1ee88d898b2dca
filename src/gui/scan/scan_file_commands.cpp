/*
 * Saves the scan list to a .ipm file, loads one into it, or empties it, with the messages for each
 * step. Both file dialogs open in the database folder. File work runs under a busy cursor that is
 * gone before any message appears.
 */
#include "gui/scan/scan_file_commands.h"

#include "core/filing/database.h"
#include "core/scan/scan_file.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/scan_list_rows.h"

#include <QTreeWidget>

namespace zelvarin {

namespace {

const QString kScanFileFilter = QStringLiteral("IP&MAC扫描文件 (*.ipm)");

void Tell(QWidget* parent, const QString& text, Prompter::Icon icon) {
    CurrentPrompter().message(parent, text, QStringLiteral("提示"), icon);
}

}  // namespace

ScanFileCommands::ScanFileCommands(QTreeWidget* scanList, QWidget* window, QObject* parent)
    : QObject(parent), list_(scanList), window_(window) {}

void ScanFileCommands::save() {
    // The list may be gone when the window is closing; then each command does nothing.
    if (!list_) return;
    if (list_->topLevelItemCount() == 0) {
        Tell(window_, QStringLiteral("无记录可保存!"), Prompter::Icon::Warning);
        return;
    }
    const QString path = ChooseFile(window_, {.save = true,
                                              .nameFilters = {kScanFileFilter},
                                              .title = QStringLiteral("保存扫描结果..."),
                                              .folder = DatabaseFolder()});
    if (path.isEmpty()) return;
    ScanFileSave saved;
    {
        // Scoped so the cursor returns to normal before the result message opens.
        BusyCursor busy;
        saved = SaveScanFile(path, ScanRowsOf(list_));
    }
    // An error and a note are separate results; a successful save with no note says nothing.
    if (!saved.ok())
        Tell(window_, saved.error, Prompter::Icon::Warning);
    else if (!saved.note.isEmpty())
        Tell(window_, saved.note, Prompter::Icon::Information);
}

void ScanFileCommands::load() {
    if (!list_) return;
    const int answer =
        CurrentPrompter().message(window_,
                                  QStringLiteral("载入以前的扫描结果时,是否清除现有记录?\r\n\r\n"
                                                 "是:清除现有记录; 否:现有记录基础上追加"),
                                  QStringLiteral("提示"), Prompter::Icon::Question,
                                  Prompter::Yes | Prompter::No | Prompter::Cancel, Prompter::No);
    if (answer == Prompter::Cancel) return;
    // Yes empties the list before any file is chosen.
    if (answer == Prompter::Yes) list_->clear();
    const QString path = ChooseFile(window_, {.save = false,
                                              .nameFilters = {kScanFileFilter},
                                              .title = QStringLiteral("载入扫描文件..."),
                                              .folder = DatabaseFolder()});
    if (path.isEmpty()) return;
    ScanFileContent content;
    {
        BusyCursor busy;
        content = LoadScanFile(path);
        // A bad file adds nothing: it is read and checked whole before any row is shown.
        if (content.ok()) AppendScanRows(list_, content.rows);
    }
    if (!content.ok()) Tell(window_, content.error, Prompter::Icon::Warning);
}

void ScanFileCommands::clear() {
    if (list_) list_->clear();
}

}  // namespace zelvarin
