#include "cli/cli_db.h"

#include "cli/command_line.h"
#include "core/filing/database_maintenance.h"

#include <QDateTime>

namespace zelvarin {

namespace {

int Done(const DbResult& r, const QString& success, std::FILE* out, std::FILE* err) {
    if (!r) {
        PrintLine(err, RunErrorText(r));
        return 2;
    }
    PrintLine(out, success);
    return 0;
}

}  // namespace

int RunCliDb(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("db backup|restore|compact --db FILE [--from BACKUP]"),
                   QStringLiteral("backup:  writes a verified copy beside FILE, named "
                                  "\"YYYY-M-D_hh-mm-ss 备份.IPBF\", and prints its path.\n"
                                  "restore: replaces FILE by BACKUP once BACKUP passes the "
                                  "database check; prints 恢复数据库成功！\n"
                                  "compact: rewrites FILE compactly through NewDB.mdb; prints "
                                  "数据库压缩成功!\nExit 0: done; 2: refused or failed, the "
                                  "database unchanged."));
    cl.addOption(
        {QStringLiteral("db"), QStringLiteral("The filing database."), QStringLiteral("FILE")});
    cl.addOption({QStringLiteral("from"), QStringLiteral("The backup to restore."),
                  QStringLiteral("BACKUP")});
    if (auto code = cl.parse(args, 1, out, err)) return *code;
    const QString action = cl.positional().at(0);
    const QString db = cl.value(QStringLiteral("db"));
    if (db.isEmpty()) return cl.usageError(err, QStringLiteral("--db is required"));
    const QString from = cl.value(QStringLiteral("from"));
    if ((action == QLatin1String("restore")) != !from.isEmpty())
        return cl.usageError(err, action == QLatin1String("restore")
                                      ? QStringLiteral("--from is required")
                                      : QStringLiteral("--from belongs to restore"));

    if (action == QLatin1String("backup")) {
        const BackupResult r = BackupDatabase(db, QDateTime::currentDateTime());
        return Done(r.result, r.path, out, err);
    }
    if (action == QLatin1String("restore"))
        return Done(RestoreDatabase(db, from), RestoreSucceededText(), out, err);
    if (action == QLatin1String("compact"))
        return Done(CompactDatabase(db), CompactSucceededText(), out, err);
    return cl.usageError(err, QStringLiteral("unknown action: ") + action);
}

}  // namespace zelvarin
