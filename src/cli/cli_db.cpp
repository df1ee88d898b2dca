#include "cli/cli_db.h"

#include "cli/command_line.h"
#include "core/filing/database_maintenance.h"
#include "core/filing/db_location.h"
#include "core/memory/register_copy.h"
#include "core/memory/register_setup.h"

#include <QDateTime>
#include <QDir>

namespace zelvarin {

namespace {

// Prints the run error text on failure, or the success text on out, and gives the matching exit
// code.
int Done(const DbResult& r, const QString& success, std::FILE* out, std::FILE* err) {
    if (!r) {
        PrintLine(err, RunErrorText(r));
        return 2;
    }
    PrintLine(out, success);
    return 0;
}

// On success, prints one tab-separated line per copied table: the name, the row count and the
// checksum.
int Copy(const QString& from, const QString& to, std::FILE* out, std::FILE* err) {
    QVector<TableCopy> copied;
    if (DbResult r = CopyRegister(from, to, &copied); !r) {
        PrintLine(err, r.description());
        return 2;
    }
    for (const TableCopy& t : copied)
        PrintLine(out, QStringLiteral("%1\t%2\t%3").arg(t.table).arg(t.rows).arg(t.checksum));
    return 0;
}

}  // namespace

int RunCliDb(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("db backup|restore|compact|init --db FILE|URI [--from BACKUP]\n"
                                  "       db copy --from FILE|URI --to FILE|URI"),
                   QStringLiteral("backup:  writes a verified copy beside FILE, named "
                                  "\"YYYY-M-D_hh-mm-ss 备份.IPBF\", and prints its path\n"
                                  "         (a register on a server: an SQLite copy in the "
                                  "current folder).\n"
                                  "restore: replaces FILE by BACKUP once BACKUP passes the "
                                  "database check; prints 恢复数据库成功！\n"
                                  "compact: rewrites FILE compactly through NewDB.mdb; prints "
                                  "数据库压缩成功!\n"
                                  "init:    creates the register's tables (a missing file is "
                                  "created).\n"
                                  "copy:    copies the register and its history into an empty "
                                  "database and prints\n         each table's rows and checksum, "
                                  "verified on both sides.\nExit 0: done; 2: refused or failed, "
                                  "the database unchanged."));
    cl.addOption({QStringLiteral("db"),
                  QStringLiteral("The filing database: a file, or a postgresql:// URI."),
                  QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("from"),
                  QStringLiteral("The backup to restore; the database to copy from."),
                  QStringLiteral("BACKUP")});
    cl.addOption(
        {QStringLiteral("to"), QStringLiteral("The database to copy into."), QStringLiteral("DB")});
    if (auto code = cl.parse(args, 1, out, err)) return *code;
    const QString action = cl.positional().at(0);
    const QString from = cl.value(QStringLiteral("from"));
    // Copy is handled first because it is the one action that names two databases and takes no
    // --db.
    if (action == QLatin1String("copy")) {
        const QString to = cl.value(QStringLiteral("to"));
        if (from.isEmpty() || to.isEmpty())
            return cl.usageError(err, QStringLiteral("--from and --to are required"));
        if (cl.isSet(QStringLiteral("db")))
            return cl.usageError(err, QStringLiteral("--db does not belong to copy"));
        return Copy(from, to, out, err);
    }
    if (cl.isSet(QStringLiteral("to")))
        return cl.usageError(err, QStringLiteral("--to belongs to copy"));
    const QString db = cl.value(QStringLiteral("db"));
    if (db.isEmpty()) return cl.usageError(err, QStringLiteral("--db is required"));
    // Restore needs --from, and every other action refuses it. "db backup --db x --from y" gives
    // "--from belongs to restore", and "db restore --db x" gives "--from is required".
    if ((action == QLatin1String("restore")) != !from.isEmpty())
        return cl.usageError(err, action == QLatin1String("restore")
                                      ? QStringLiteral("--from is required")
                                      : QStringLiteral("--from belongs to restore"));

    const bool server = IsPostgresUri(db);
    // Init is handled before the server test, so it works for files and URIs alike.
    if (action == QLatin1String("init")) {
        QString said;
        const DbResult r = InitRegister(db, &said);
        if (!r) {
            PrintLine(err, r.description());
            return 2;
        }
        PrintLine(out, said);
        return 0;
    }
    if (action == QLatin1String("backup")) {
        // A server register has no file to sit beside, so its backup is written into the current
        // folder.
        if (server) {
            QString path;
            const DbResult r =
                BackupServerRegister(db, QDir::currentPath(), QDateTime::currentDateTime(), &path);
            return Done(r, path, out, err);
        }
        const BackupResult r = BackupDatabase(db, QDateTime::currentDateTime());
        return Done(r.result, r.path, out, err);
    }
    if (server && (action == QLatin1String("restore") || action == QLatin1String("compact"))) {
        PrintLine(err, ServerMaintenanceText());
        return 2;
    }
    if (action == QLatin1String("restore"))
        return Done(RestoreDatabase(db, from), RestoreSucceededText(), out, err);
    if (action == QLatin1String("compact"))
        return Done(CompactDatabase(db), CompactSucceededText(), out, err);
    // Only an action that passed the --db and --from checks gets here. "db foo" without --db
    // reports the missing --db first.
    return cl.usageError(err, QStringLiteral("unknown action: ") + action);
}

}  // namespace zelvarin
