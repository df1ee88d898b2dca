/*
 * Decides where the filing database file lives, judges whether it can be used, creates it when it
 * is missing and opens the one shared SQLite connection each action works on. The location comes
 * from two process-wide overrides (a file, then a folder) or else from a choice between the
 * program's folder and a per-user folder. Choosing the per-user folder can create that folder and
 * move a database from its "Zelvarin" subfolder. File facts from access(2) become a DatabaseState,
 * which is recomputed on each OpenDB and CheckDatabaseWritable. OpenDB closes any earlier action
 * before opening, and CloseDB closes the recordset before the connection.
 */
#include "core/filing/database.h"

#include "core/filing/db_location.h"
#include "core/filing/filing_schema.h"
#include "core/install/installed_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <unistd.h>

namespace zelvarin {

namespace {

// access(2), not the permission bits: it also knows read-only mounts, ACLs and root.
bool Accessible(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// The one registered connection name that OpenDB, CloseDB and SharedConnection all use. OpenDB
// calls CloseDB first, so the name is never added while it is still registered.
const QString kSharedConnectionName = QStringLiteral("zelvarin-filing-shared");

// Function-local statics shared by the whole process: the setters fill them, and an empty string
// means no override.
QString& FolderOverride() {
    static QString folder;
    return folder;
}

QString& FileOverride() {
    static QString path;
    return path;
}

// Opens path without ever creating it: if the file vanished after it was checked, SQLite
// must fail rather than leave an empty database in its place. mode is "rw" or "ro".
QString ExistingFileUri(const QString& path, const QString& mode = QStringLiteral("rw")) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?mode=") + mode;
}

}  // namespace

// Builds the empty database under a temporary name and renames it into place, so that a
// failure half-way never leaves a file that a later start would refuse.
DbResult CreateDatabaseFile(const QString& path) {
    // The process id in the name keeps two processes creating at once from sharing one temporary
    // file, for example "ipmac.mdb.creating-4711".
    const QString temp =
        path + QStringLiteral(".creating-%1").arg(QCoreApplication::applicationPid());
    // Clears a leftover from an earlier failed attempt under the same name, so the schema is built
    // in a fresh file.
    QFile::remove(temp);
    const QString name = QStringLiteral("zelvarin-filing-create");
    DbResult result;
    {
        // Scoped so that the handle is destroyed before removeDatabase, which otherwise finds the
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        if (!db.open()) {
            result = FromSqlError(db.lastError());
        } else {
            result = CreateFilingSchema(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!result) {
        QFile::remove(temp);
        return result;
    }
    // QFile::rename does not overwrite, so a file that appeared at path in the meantime is kept
    // and this one is discarded.
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        // Lost a race with another creator: its file stands and is checked like any other.
        if (!QFileInfo::exists(path))
            return DbResult::Error(kDbErrGeneric,
                                   QStringLiteral("无法创建数据库文件“%1”").arg(path));
    }
    return result;
}

namespace {

// Wraps the reason in a message that names the file and states that it was left unchanged.
DbResult Unusable(int number, const QString& path, const QString& why) {
    return DbResult::Error(number, QStringLiteral("数据库文件“") + path +
                                       QStringLiteral("”不可用：") + why +
                                       QStringLiteral("。文件未作任何改动。"));
}

// The file and folder both read-only give the combined text. Otherwise a writable file means the
// folder is the obstacle, and a writable folder means the file is.
QString ReadOnlyReason(const DatabaseFileFacts& facts) {
    if (!facts.writable && !facts.folderWritable)
        return QStringLiteral("文件只读，所在文件夹也不可写");
    return facts.writable ? QStringLiteral("所在文件夹不可写") : QStringLiteral("文件只读");
}

}  // namespace

QString DatabaseFileName() {
    return QStringLiteral("ipmac.mdb");
}

// A pure decision, kept apart from the file system so it can be tested. An unwritable program
// folder that already holds ipmac.mdb is still chosen; the file's state then decides whether it
// can be written.
QString ChooseDatabaseFolder(const QString& programFolder, bool programFolderWritable,
                             bool programFolderHoldsFile, const QString& userFolder,
                             bool installedProgram) {
    if (installedProgram) return userFolder;
    return programFolderWritable || programFolderHoldsFile ? programFolder : userFolder;
}

namespace {

// Filled by a successful move and emptied by TakeDatabaseMoveNotice, so the message is given once.
QString& MoveNotice() {
    static QString notice;
    return notice;
}

// Earlier versions kept the per-user database one folder deeper (organisation and program
// name both "Zelvarin"). A database there moves once, with whatever SQLite keeps beside it,
// each by rename(2): all in one file system, no half-copied file is ever seen.
void MoveFromEarlierUserFolder(const QString& userFolder) {
    const QString oldFolder = userFolder + QStringLiteral("/Zelvarin");
    const QString oldPath = JoinDatabasePath(oldFolder, DatabaseFileName());
    const QString newPath = JoinDatabasePath(userFolder, DatabaseFileName());
    // Moves only when a database exists in the subfolder and none exists at the new place. A
    // database already in the new place is never overwritten.
    if (!QFileInfo::exists(oldPath) || QFileInfo::exists(newPath)) return;
    // The main file comes last, so newPath only holds a database once everything beside it has
    // moved. Until then, the check above still sees the move as not done.
    for (const char* suffix : {"-journal", "-wal", "-shm", ""}) {
        const QString from = oldPath + QLatin1String(suffix);
        if (!QFileInfo::exists(from)) continue;
        if (::rename(QFile::encodeName(from).constData(),
                     QFile::encodeName(newPath + QLatin1String(suffix)).constData()) != 0)
            return;  // the database stays where it was and is found there next time
    }
    QDir().rmdir(oldFolder);  // only when nothing else is left in it
    MoveNotice() = QStringLiteral("备案数据库已从“") + oldPath + QStringLiteral("”移到“") +
                   newPath + QStringLiteral("”。");
}

// The database folder, and whether it is the per-user one taken because the program's own
// folder cannot hold a database.
QString ChosenFolder(bool* inUserFolder) {
    *inUserFolder = false;
    // An explicit folder is used as it is: no per-user folder is created and nothing is moved.
    if (!FolderOverride().isEmpty()) return FolderOverride();
    const QString exeFolder = QCoreApplication::applicationDirPath();
    // The same folder for the window and the command line, whatever their program names.
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Zelvarin");
    const QString folder =
        ChooseDatabaseFolder(exeFolder, Accessible(exeFolder, W_OK),
                             QFileInfo::exists(JoinDatabasePath(exeFolder, DatabaseFileName())),
                             userFolder, RunsInstalled());
    // The flag and the move apply only when the per-user folder was chosen and differs from the
    // program's folder. mkpath makes sure a database can be created there.
    if (folder == userFolder && folder != exeFolder) {
        *inUserFolder = true;
        QDir().mkpath(userFolder);
        MoveFromEarlierUserFolder(userFolder);
    }
    return folder;
}

}  // namespace

// Uses the same choice as CurrentDatabaseState, including its side effects of creating the
// per-user folder and moving files, and drops the per-user flag.
QString DatabaseFolder() {
    bool inUserFolder = false;
    return ChosenFolder(&inUserFolder);
}

QString JoinDatabasePath(const QString& folder, const QString& name) {
    // "/" with "ipmac.mdb" gives "/ipmac.mdb", and "/data" gives "/data/ipmac.mdb".
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString DatabasePath() {
    // A file override wins over the folder, whatever its name.
    if (!FileOverride().isEmpty()) return FileOverride();
    return JoinDatabasePath(DatabaseFolder(), DatabaseFileName());
}

void SetDatabaseFolder(const QString& folder) {
    FolderOverride() = folder;
}

void SetDatabaseFile(const QString& path) {
    FileOverride() = path;
}

// The folder's write access is read even for a missing file, because creating the file needs it.
// For a missing file, readable and writable stay false.
DatabaseFileFacts ReadDatabaseFileFacts(const QString& path) {
    DatabaseFileFacts facts;
    facts.exists = QFileInfo::exists(path);
    facts.folderWritable = Accessible(QFileInfo(path).absolutePath(), W_OK);
    if (!facts.exists) return facts;
    const QByteArray native = QFile::encodeName(path);
    facts.readable = ::access(native.constData(), R_OK) == 0;
    // errno is read immediately after the failed access call, before anything else can change it.
    if (!facts.readable) facts.readError = qt_error_string(errno);
    facts.writable = Accessible(path, W_OK);
    return facts;
}

// Five outcomes. A missing file in a writable folder stays ReadWrite and is created later by
// OpenDB. A missing file in an unwritable folder is Unusable. An unreadable file is Unusable. A
// file with an unwritable file or folder is ReadOnly. Anything else is ReadWrite with an empty
// problem.
DatabaseState DecideDatabaseState(const QString& path, const DatabaseFileFacts& facts) {
    DatabaseState state;
    state.path = path;
    if (!facts.exists) {
        if (!facts.folderWritable) {
            state.mode = DatabaseMode::Unusable;
            state.reason = QStringLiteral("不存在，所在文件夹不可写，无法新建");
            state.problem = DbResult::Error(
                kDbErrNoDatabaseFile, QStringLiteral("数据库文件“") + path + QStringLiteral("”") +
                                          state.reason + QStringLiteral("。"));
        }
        return state;
    }
    if (!facts.readable) {
        state.mode = DatabaseMode::Unusable;
        state.reason = QStringLiteral("无法读取（") + facts.readError + QStringLiteral("）");
        state.problem = Unusable(kDbErrUnreadable, path, state.reason);
        return state;
    }
    if (!facts.writable || !facts.folderWritable) {
        state.mode = DatabaseMode::ReadOnly;
        state.reason = ReadOnlyReason(facts);
        state.problem = DbResult::Error(
            kDbErrReadOnly, QStringLiteral("数据库文件“") + path + QStringLiteral("”只能读取（") +
                                state.reason + QStringLiteral("），备案表不能修改。"));
    }
    return state;
}

DatabaseState CurrentDatabaseState() {
    // A register on a server: what a login may change is the server's to say, per change.
    if (IsPostgresUri(FileOverride())) {
        DatabaseState state;
        state.path = FileOverride();
        return state;
    }
    bool inUserFolder = false;
    // inUserFolder is only set when no file override is in force, because only ChosenFolder can
    // set it.
    const QString path = FileOverride().isEmpty()
                             ? JoinDatabasePath(ChosenFolder(&inUserFolder), DatabaseFileName())
                             : FileOverride();
    DatabaseState state = DecideDatabaseState(path, ReadDatabaseFileFacts(path));
    state.inUserFolder = inUserFolder;
    return state;
}

QString TakeDatabaseMoveNotice() {
    // std::exchange hands back the notice and leaves it empty, so each move is reported once.
    return std::exchange(MoveNotice(), QString());
}

QString UserFolderNotice(const DatabaseState& state) {
    // The installed program always uses the per-user folder, so its text does not blame the
    // program's folder.
    if (RunsInstalled())
        return QStringLiteral("已新建空的备案数据库“") + state.path +
               QStringLiteral("”，它只供当前用户使用。");
    return QStringLiteral("程序所在的文件夹“") + QCoreApplication::applicationDirPath() +
           QStringLiteral("”不可写，其中也没有备案数据库，已新建空的备案数据库“") + state.path +
           QStringLiteral("”，它只供当前用户使用。");
}

QString ReadOnlyNotice(const DatabaseState& state) {
    return QStringLiteral("数据库文件“") + state.path + QStringLiteral("”只能读取（") +
           state.reason +
           QStringLiteral(
               "），已以只读方式打开：扫描、比较和监视照常进行，"
               "备案表的添加、修改和删除将被拒绝。");
}

// A missing but creatable file counts as writable without being created. An existing one must also
// pass CheckFilingDatabase, just as OpenDB would require.
DbResult CheckDatabaseWritable() {
    if (IsPostgresUri(FileOverride())) return {};
    const DatabaseState state = CurrentDatabaseState();
    if (state.mode != DatabaseMode::ReadWrite) return state.problem;
    if (QFileInfo::exists(state.path)) return CheckFilingDatabase(state.path);
    return {};
}

// The steps keep the order that OpenDB needs: close the earlier action, judge the file, refuse a
// write on a read-only file, create a missing file, check it is a filing database, then open it by
// URI. Because of the URI mode, a file that vanished after these checks makes the open fail rather
// than be recreated empty.
DbResult OpenDB(DbAccess access) {
    CloseDB();
    const DatabaseState state = CurrentDatabaseState();
    if (state.mode == DatabaseMode::Unusable) return state.problem;
    const bool readOnly = state.mode == DatabaseMode::ReadOnly;
    if (readOnly && access == DbAccess::Write) return state.problem;
    const QString& path = state.path;
    if (!QFileInfo::exists(path)) {
        if (DbResult r = CreateDatabaseFile(path); !r) return r;
    }
    if (DbResult r = CheckFilingDatabase(path); !r) return r;

    DbResult result;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSharedConnectionName);
        // A read-only database is opened both with the SQLite read-only flag and with "mode=ro" in
        // the URI.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")
                                      : QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(
            ExistingFileUri(path, readOnly ? QStringLiteral("ro") : QStringLiteral("rw")));
        if (!db.open()) result = FromSqlError(db.lastError());
    }
    // On failure the name is unregistered, so SharedConnection then returns an invalid handle. On
    // success it stays registered until CloseDB.
    if (!result) QSqlDatabase::removeDatabase(kSharedConnectionName);
    return result;
}

void CloseDB() {
    // The recordset goes first, because its query runs on the connection that is closed next.
    SharedRecordset().Close();
    if (!QSqlDatabase::contains(kSharedConnectionName)) return;
    QSqlDatabase::database(kSharedConnectionName, false).close();
    QSqlDatabase::removeDatabase(kSharedConnectionName);
}

QSqlDatabase SharedConnection() {
    // false keeps this lookup from reopening a connection that CloseDB has closed.
    return QSqlDatabase::database(kSharedConnectionName, false);
}

Recordset& SharedRecordset() {
    static Recordset recordset;
    return recordset;
}

DbResult OpenShared(const SqlQuery& query) {
    SharedRecordset().Close();
    return SharedRecordset().Open(query, SharedConnection());
}

// Unlike OpenDB, it makes no state decision and creates nothing. isFile also rejects a folder at
// path. The name chosen by the caller lets this connection exist alongside the shared one.
DbResult OpenReadOnlyConnection(const QString& path, const QString& connectionName) {
    if (!QFileInfo(path).isFile())
        return DbResult::Error(kDbErrNoDatabaseFile,
                               QStringLiteral("数据库文件“") + path + QStringLiteral("”不存在"));
    if (DbResult r = CheckFilingDatabase(path); !r) return r;
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(ExistingFileUri(path, QStringLiteral("ro")));
        if (!db.open()) result = FromSqlError(db.lastError());
    }
    if (!result) QSqlDatabase::removeDatabase(connectionName);
    return result;
}

}  // namespace zelvarin
