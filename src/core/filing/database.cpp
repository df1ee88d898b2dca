#include "core/filing/database.h"

#include "core/filing/filing_schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>

namespace zelvarin {

namespace {

const QString kSharedConnectionName = QStringLiteral("zelvarin-filing-shared");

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

// Builds the empty database under a temporary name and renames it into place, so that a
// failure half-way never leaves a file that a later start would refuse.
DbResult CreateDatabaseFile(const QString& path) {
    const QString temp =
        path + QStringLiteral(".creating-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    const QString name = QStringLiteral("zelvarin-filing-create");
    DbResult result;
    {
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
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        // Lost a race with another creator: its file stands and is checked like any other.
        if (!QFileInfo::exists(path))
            return DbResult::Error(kDbErrGeneric,
                                   QStringLiteral("无法创建数据库文件“%1”").arg(path));
    }
    return result;
}

}  // namespace

QString DatabaseFileName() {
    return QStringLiteral("ipmac.mdb");
}

QString DatabaseFolder() {
    if (!FolderOverride().isEmpty()) return FolderOverride();
    const QString exeFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo(exeFolder).isWritable()) return exeFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString JoinDatabasePath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString DatabasePath() {
    if (!FileOverride().isEmpty()) return FileOverride();
    return JoinDatabasePath(DatabaseFolder(), DatabaseFileName());
}

void SetDatabaseFolder(const QString& folder) {
    FolderOverride() = folder;
}

void SetDatabaseFile(const QString& path) {
    FileOverride() = path;
}

DbResult OpenDB() {
    CloseDB();
    const QString path = DatabasePath();
    if (!QFileInfo::exists(path)) {
        if (DbResult r = CreateDatabaseFile(path); !r) return r;
    }
    if (DbResult r = CheckFilingDatabase(path); !r) return r;

    DbResult result;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSharedConnectionName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(ExistingFileUri(path));
        if (!db.open()) result = FromSqlError(db.lastError());
    }
    if (!result) QSqlDatabase::removeDatabase(kSharedConnectionName);
    return result;
}

void CloseDB() {
    SharedRecordset().Close();
    if (!QSqlDatabase::contains(kSharedConnectionName)) return;
    QSqlDatabase::database(kSharedConnectionName, false).close();
    QSqlDatabase::removeDatabase(kSharedConnectionName);
}

QSqlDatabase SharedConnection() {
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

DbResult QueryReadOnly(const QString& path, const SqlQuery& query, Recordset& into) {
    into.Close();
    if (!QFileInfo(path).isFile())
        return DbResult::Error(kDbErrNoDatabaseFile,
                               QStringLiteral("数据库文件“") + path + QStringLiteral("”不存在"));
    if (DbResult r = CheckFilingDatabase(path); !r) return r;
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("zelvarin-filing-read-%1").arg(serial++);
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(ExistingFileUri(path, QStringLiteral("ro")));
        result = db.open() ? into.Open(query, db) : FromSqlError(db.lastError());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace zelvarin
