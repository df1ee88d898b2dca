#pragma once

#include "core/filing/db_result.h"
#include "core/filing/recordset.h"

#include <QSqlDatabase>
#include <QString>

namespace zelvarin {

// The filing database: the single file ipmac.mdb in the database folder. Every action of the
// filing store (filing_store.h) opens it (OpenDB), runs its queries on SharedRecordset and
// closes it (CloseDB); nothing is held between actions. Only the store and the maintenance
// of the file (backup, restore, compaction) use this module directly.

QString DatabaseFileName();  // "ipmac.mdb"
// The executable's folder when it is writable or already holds ipmac.mdb, otherwise the
// per-user data folder. A database beside the program is never traded for another one. An
// installed program (in the install prefix's bindir) always uses the per-user folder: it
// never writes beside itself, even as root.
QString DatabaseFolder();
QString ChooseDatabaseFolder(const QString& programFolder, bool programFolderWritable,
                             bool programFolderHoldsFile, const QString& userFolder,
                             bool installedProgram = false);
// folder + name with exactly one "/" between them (none added after a root "/").
QString JoinDatabasePath(const QString& folder, const QString& name);
QString DatabasePath();
// Points the module at another folder (tests, benchmarks); empty text restores the default.
void SetDatabaseFolder(const QString& folder);
// Points the module at one database file of any name (zelvarin-cli --db); it wins over the
// folder. Empty text restores the folder and the fixed name.
void SetDatabaseFile(const QString& path);

// How the database can be used, decided afresh by every OpenDB from what the file system says.
enum class DatabaseMode {
    ReadWrite,  // read and changed (a missing file is created)
    ReadOnly,   // it can be read but not written: scans compare against it, changes are refused
    Unusable,   // it cannot be used at all
};

struct DatabaseState {
    QString path;
    DatabaseMode mode = DatabaseMode::ReadWrite;
    QString reason;  // ReadOnly: why it cannot be written; Unusable: why it cannot be used
    // The program's folder can neither be written nor holds a database: this one is in the
    // per-user data folder, the current user's alone.
    bool inUserFolder = false;
    // ReadOnly: the refusal every change gets (kDbErrReadOnly, naming the file and why);
    // Unusable: which file and why it cannot be used.
    DbResult problem;
};

// What the file system says about the database file and its folder.
struct DatabaseFileFacts {
    bool exists = false;
    bool readable = false;
    bool writable = false;        // the file itself
    bool folderWritable = false;  // SQLite writes its journal beside the file
    QString readError;            // why the file cannot be read, when it cannot
};
DatabaseFileFacts ReadDatabaseFileFacts(const QString& path);
// The decision, from the facts alone.
DatabaseState DecideDatabaseState(const QString& path, const DatabaseFileFacts& facts);
// The state of the database file as it stands now.
DatabaseState CurrentDatabaseState();
// Said once when the program starts on a database it can only read.
QString ReadOnlyNotice(const DatabaseState& state);
// Said when the program has made a new, empty database in the per-user data folder.
QString UserFolderNotice(const DatabaseState& state);
// Said once after a database found in the per-user folder of earlier versions has been moved
// to the present one; empty when there is nothing (more) to say.
QString TakeDatabaseMoveNotice();

enum class DbAccess { Read, Write };

// Drops the objects of an earlier action and opens a new connection on the database file.
// A missing file is created with an empty filing table; an existing file that is not a usable
// filing database is refused and left as it is. A database that can only be read is opened
// read-only for DbAccess::Read and refused with kDbErrReadOnly for DbAccess::Write, which
// every action that changes the table (or replaces the file) asks for.
DbResult OpenDB(DbAccess access = DbAccess::Read);
// Whether the table may be changed now: success, or the refusal or failure that
// OpenDB(DbAccess::Write) would give (a read-only or unusable database, a file that is not a
// filing database). For commands that check before they ask the user anything, or that work on
// the closed file (restore, compaction).
DbResult CheckDatabaseWritable();
// Creates an SQLite filing database with its empty filing table at path (which must not exist).
DbResult CreateDatabaseFile(const QString& path);

// Closes and releases SharedRecordset and SharedConnection; harmless when nothing is open.
void CloseDB();

// The connection of the current action (an invalid, closed handle outside OpenDB..CloseDB).
QSqlDatabase SharedConnection();
// The one recordset every database action uses.
Recordset& SharedRecordset();
// Opens SharedRecordset on SharedConnection, closing it first if it is open.
DbResult OpenShared(const SqlQuery& query);

// Opens the filing database at path read-only as connectionName, without ever creating or
// changing the file: a missing file is an error, an existing one must pass the start-up check.
// The caller closes and removes the connection.
DbResult OpenReadOnlyConnection(const QString& path, const QString& connectionName);

}  // namespace zelvarin
