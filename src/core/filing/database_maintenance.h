#pragma once

#include "core/filing/db_result.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zelvarin {

// Backup, restore and compaction of the filing database file. Each works at the path it is
// given (close the shared connection first) and reports success or an error with its number
// and description. New content is built in a private temporary file beside the database,
// flushed and verified, and only then copied into the database file itself with SQLite's
// online backup under the database's write lock: the file keeps its inode, owner and mode,
// a symbolic link to it stays a link, and another program that has it open never writes
// into a file that has been replaced. A failure or a kill at any moment leaves either the
// old content or the new one. A database that can only be read is never replaced.

// Numbers of the failures these commands detect themselves (file errors carry errno,
// database errors SQLite's result code).
enum MaintenanceErrorNumber {
    kDbErrIntegrity = 9101,  // PRAGMA integrity_check found a fault
    kDbErrRowCount = 9102,   // the written copy does not hold the rows of its source
};

// The steps that write a new file; a failure injected at any of them must leave the
// database as it was.
enum class MaintenanceStep { Copy, Flush, Verify, Replace };
// Test seam: asked before each step; a failure it returns stops the command there as if
// the step itself had failed.
using MaintenanceFault = std::function<DbResult(MaintenanceStep)>;

// "2004-10-7_09-45-03 备份.IPBF": the date without leading zeros and the time hh-mm-ss on a
// 24-hour clock, whatever the system's locale.
QString BackupFileName(const QDateTime& at);

struct BackupResult {
    DbResult result;
    QString path;  // the backup written, on success
};

// Writes a consistent copy of the database at dbPath into the database's folder under
// BackupFileName(at), flushed and verified, with the database's owner, group and mode; a
// backup of the same name is replaced. A missing database is an error: nothing is created.
// Temporary files that killed backups left behind are removed.
BackupResult BackupDatabase(const QString& dbPath, const QDateTime& at,
                            const MaintenanceFault& fault = {});

// Replaces the content of the database at dbPath by the file at backupPath. The backup must
// pass the check that start-up applies to the database; anything else is refused with the
// database left byte for byte as it was. Restoring the database onto itself changes
// nothing; a missing database is created from a valid backup, with the backup's owner and
// mode.
DbResult RestoreDatabase(const QString& dbPath, const QString& backupPath,
                         const MaintenanceFault& fault = {});

// Compacts the database at dbPath into NewDB.mdb in its folder (a stale one is removed
// first), flushes and verifies it, and copies it back into the database, unless another
// program committed a change in the meantime: then it starts over, a few times at most. No
// NewDB.mdb is left after success or failure.
DbResult CompactDatabase(const QString& dbPath, const MaintenanceFault& fault = {});

// The temporary file of the compaction, beside the database.
QString CompactionFileName();  // "NewDB.mdb"

// Texts the commands show on success, and the "运行错误" box's text of a failure.
QString BackupSucceededText(const QString& backupPath);  // "数据已成功备份到：  " + path
QString RestoreSucceededText();                          // "恢复数据库成功！"
QString CompactSucceededText();                          // "数据库压缩成功!"
QString RunErrorText(const DbResult& error);             // "错误：" + number + CR LF + text

}  // namespace zelvarin
