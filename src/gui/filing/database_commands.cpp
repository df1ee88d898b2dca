#include "gui/filing/database_commands.h"

#include "core/filing/database.h"
#include "core/filing/database_maintenance.h"
#include "gui/filing/db_failure_box.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"

#include <QDateTime>

namespace zelvarin {

namespace {

void Inform(QWidget* parent, const QString& text, Prompter::Icon icon) {
    CurrentPrompter().message(parent, text, QStringLiteral("提示"), icon);
}

}  // namespace

DatabaseCommands::DatabaseCommands(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {}

void DatabaseCommands::backup() {
    BackupResult r;
    {
        BusyCursor busy;
        r = BackupDatabase(DatabasePath(), QDateTime::currentDateTime());
    }
    if (!r.result) {
        ShowRunError(window_, r.result.number(), r.result.description());
        return;
    }
    Inform(window_, BackupSucceededText(r.path), Prompter::Icon::Information);
}

void DatabaseCommands::restore() {
    // A database that cannot be written is never replaced.
    if (!ReportIfFailed(window_, CheckDatabaseWritable())) return;
    const QString from = ChooseFile(window_, {.save = false,
                                              .nameFilters = {QStringLiteral("备份文件 (*.IPBF)")},
                                              .title = QStringLiteral("恢复数据..."),
                                              .folder = DatabaseFolder()});
    if (from.isEmpty()) return;
    if (CurrentPrompter().message(window_, QStringLiteral("恢复将覆盖现有数据，确定恢复吗?"),
                                  QStringLiteral("提示"), Prompter::Icon::Information,
                                  Prompter::Yes | Prompter::No, Prompter::No) != Prompter::Yes)
        return;
    DbResult r;
    {
        BusyCursor busy;
        r = RestoreDatabase(DatabasePath(), from);
    }
    if (!r) {
        ShowRunError(window_, r.number(), r.description());
        return;
    }
    // The monitor compares with the filing list: it must never show records no longer filed.
    emit databaseReplaced();
    Inform(window_, RestoreSucceededText(), Prompter::Icon::Information);
}

void DatabaseCommands::compact() {
    if (!ReportIfFailed(window_, CheckDatabaseWritable())) return;
    DbResult r;
    {
        BusyCursor busy;
        r = CompactDatabase(DatabasePath());
    }
    if (!r) {
        ShowRunError(window_, r.number(), r.description());
        return;
    }
    Inform(window_, CompactSucceededText(), Prompter::Icon::Warning);
}

}  // namespace zelvarin
