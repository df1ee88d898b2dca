/*
 * Gives the filing store two ways to reach an SQLite database. SqliteFilingEngine hands each call
 * straight to the database module's shared connection and its own writability check.
 * SqliteFileReader keeps a private named connection to one file, opens it only for reading and
 * answers every request to write with an error.
 */
#include "core/filing/filing_engine.h"

#include <atomic>

namespace zelvarin {

DbResult SqliteFilingEngine::open(DbAccess access) {
    return OpenDB(access);
}

QSqlDatabase SqliteFilingEngine::connection() const {
    return SharedConnection();
}

void SqliteFilingEngine::close() {
    CloseDB();
}

DbResult SqliteFilingEngine::checkWritable() const {
    return CheckDatabaseWritable();
}

SqliteFileReader::SqliteFileReader(const QString& path) : path_(path) {
    // Readers may live side by side (and on other threads): each has a connection of its own.
    static std::atomic<int> serial{0};
    // The atomic increment gives every reader a distinct suffix (zelvarin-filing-read-0, -1, …),
    // even when readers are made on different threads at once.
    connectionName_ = QStringLiteral("zelvarin-filing-read-%1").arg(serial++);
}

SqliteFileReader::~SqliteFileReader() {
    close();
}

DbResult SqliteFileReader::open(DbAccess access) {
    // Drops any connection left from an earlier open, so opening twice never finds the name
    // already registered.
    close();
    // A write request opens nothing; it returns the same read-only error that checkWritable gives.
    if (access == DbAccess::Write) return checkWritable();
    return OpenReadOnlyConnection(path_, connectionName_);
}

QSqlDatabase SqliteFileReader::connection() const {
    // Passing false stops Qt from opening the connection here; after close() has removed it, this
    // yields an invalid handle.
    return QSqlDatabase::database(connectionName_, false);
}

void SqliteFileReader::close() {
    // Makes close() a no-op before the first open and when called twice, as the destructor may do.
    if (!QSqlDatabase::contains(connectionName_)) return;
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
}

DbResult SqliteFileReader::checkWritable() const {
    return DbResult::Error(kDbErrReadOnly, QStringLiteral("数据库文件“") + path_ +
                                               QStringLiteral("”以只读方式打开，备案表不能修改。"));
}

}  // namespace zelvarin
