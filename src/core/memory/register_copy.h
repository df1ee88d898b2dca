#pragma once

#include "core/filing/db_result.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace zelvarin {

// One table as copied: its rows and a checksum of their values, on both sides.
struct TableCopy {
    QString table;
    qint64 rows = 0;
    QString checksum;  // 16 hex digits, independent of row order
};

// zelvarin-cli db copy: the register and every table of ours beside it (RegisterTableNames(),
// the alert outbox included) from one database to another, on either engine. A missing SQLite
// target is created; a server target must be initialised (db init) and empty; a target with
// rows in any of those tables is refused (kDbErrNotEmpty) and left as it is. A source without
// history copies the register alone. The source's columns are copied, whatever they are; on a
// server the sequences that number rows continue after the copied IDs. Once copied, counts and
// checksums are read back from the target and must match the source.
inline constexpr int kDbErrNotEmpty = 9020;
DbResult CopyRegister(const QString& from, const QString& to, QVector<TableCopy>* copied);

// 备份 of a register on a server: such a copy into a new SQLite file named BackupFileName(at)
// in folder (one of the same name is replaced). *path: the file written.
DbResult BackupServerRegister(const QString& uri, const QString& folder, const QDateTime& at,
                              QString* path);
// What 恢复 and 压缩 say for a register on a server, where they change nothing.
QString ServerMaintenanceText();

}  // namespace zelvarin
