#include "gui/filing/database_commands.h"

#include "core/filing/database.h"
#include "core/filing/database_maintenance.h"
#include "core/filing/db_location.h"
#include "core/memory/register_copy.h"
#include "gui/filing/database_connection_dialog.h"
#include "gui/filing/db_failure_box.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"

#include <QDateTime>
#include <QSettings>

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
        // A register on a server is copied into a dated SQLite file in the per-user folder.
        if (IsPostgresUri(DatabasePath()))
            r.result = BackupServerRegister(DatabasePath(), DatabaseFolder(),
                                            QDateTime::currentDateTime(), &r.path);
        else
            r = BackupDatabase(DatabasePath(), QDateTime::currentDateTime());
    }
    if (!r.result) {
        ShowRunError(window_, r.result.number(), r.result.description());
        return;
    }
    Inform(window_, BackupSucceededText(r.path), Prompter::Icon::Information);
}

void DatabaseCommands::chooseDatabase() {
    DatabaseConnectionDialog dialog(DatabasePath(), window_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Kept for the next start; a location never holds a password (the dialog refuses one).
    SetDatabaseFile(dialog.location());
    QSettings().setValue(QStringLiteral("database/location"), dialog.location());
    emit databaseReplaced();
    emit databaseChosen();
}

// On a server these are the server's own tools' work: the program only says so.
bool DatabaseCommands::leftToTheServer() {
    if (!IsPostgresUri(DatabasePath())) return false;
    Inform(window_, ServerMaintenanceText(), Prompter::Icon::Information);
    return true;
}

void DatabaseCommands::restore() {
    if (leftToTheServer()) return;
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
    if (leftToTheServer()) return;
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
