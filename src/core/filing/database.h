#pragma once

#include "core/filing/db_result.h"
#include "core/filing/recordset.h"

#include <QSqlDatabase>
#include <QString>

namespace zelvarin {

// The filing database: the single file ipmac.mdb in the database folder. Every action opens
// it (OpenDB), runs its queries on SharedRecordset and closes it (CloseDB); nothing is held
// between actions.

QString DatabaseFileName();  // "ipmac.mdb"
// The executable's folder when it is writable, otherwise the per-user data folder.
QString DatabaseFolder();
// folder + name with exactly one "/" between them (none added after a root "/").
QString JoinDatabasePath(const QString& folder, const QString& name);
QString DatabasePath();
// Points the module at another folder (tests, benchmarks); empty text restores the default.
void SetDatabaseFolder(const QString& folder);
// Points the module at one database file of any name (zelvarin-cli --db); it wins over the
// folder. Empty text restores the folder and the fixed name.
void SetDatabaseFile(const QString& path);

// Drops the objects of an earlier action and opens a new connection on the database file.
// A missing file is created with an empty filing table; an existing file that is not a usable
// filing database is refused and left as it is.
DbResult OpenDB();
// Closes and releases SharedRecordset and SharedConnection; harmless when nothing is open.
void CloseDB();

// The connection of the current action (an invalid, closed handle outside OpenDB..CloseDB).
QSqlDatabase SharedConnection();
// The one recordset every database action uses.
Recordset& SharedRecordset();
// Opens SharedRecordset on SharedConnection, closing it first if it is open.
DbResult OpenShared(const SqlQuery& query);

// Runs a query on the filing database at path without ever creating or changing the file:
// a missing file is an error, an existing one must pass the start-up check. The rows are
// fetched into `into` and the connection is closed again before this returns.
DbResult QueryReadOnly(const QString& path, const SqlQuery& query, Recordset& into);

}  // namespace zelvarin
