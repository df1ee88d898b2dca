/*
 * Opens and closes a named Qt SQL connection to a filing database for the memory tables, either a
 * SQLite file or a PostgreSQL server given as a URI. open() first drops any earlier connection,
 * hands server URIs to openServer(), and for files checks the file's state and its filing table
 * before it adds a QSQLITE connection under a fresh name. The connection name in name_ is the only
 * state: it is set only once the database has opened, cleared by close(), and read by store().
 * When opening for recording, the memory schema is brought up to date afterwards, and the
 * connection is dropped if that fails.
 */
#include "core/memory/memory_database.h"

#include "core/filing/database.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_schema.h"
#include "core/filing/postgres_engine.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>

#include <unistd.h>

namespace zelvarin {

MemoryConnection::~MemoryConnection() {
    close();
}

void MemoryConnection::close() {
    // An empty name means nothing is open, so close() may run any number of times, including from
    // the destructor after an explicit close.
    if (name_.isEmpty()) return;
    // Passing false to database() keeps Qt from opening the connection just to close it. The
    // temporary handle is gone before removeDatabase drops the name.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

MemoryStore MemoryConnection::store() const {
    // Each call builds a new MemoryStore on the connection named in name_, without reopening it.
    return MemoryStore(QSqlDatabase::database(name_, false));
}

DbResult MemoryConnection::openServer(const QString& uri, bool readOnly) {
    QString error;
    const auto target = ParsePostgresUri(uri, &error);
    if (!target) return DbResult::Error(kDbErrConnection, error);
    const QString name = NewConnectionName(QStringLiteral("zelvarin-memory-pg"));
    if (DbResult r = OpenPostgresConnection(*target, name); !r) return r;
    // name_ is set only after the connection opened, so the close() calls below can remove it, and
    // an earlier failure leaves the object closed.
    name_ = name;
    // A database that db init never made a register of is not read as one.
    if (DbResult r = CheckPostgresFilingTable(store().database(), target->displayName()); !r) {
        close();
        return r;
    }
    // A read-only server connection leaves the schema untouched, so a database without memory
    // tables reads as empty.
    if (!readOnly) {
        if (DbResult r = store().ensureSchema(); !r) {
            close();
            return r;
        }
    }
    return {};
}

DbResult MemoryConnection::open(const QString& path, bool readOnly) {
    close();
    if (IsPostgresUri(path)) return openServer(path, readOnly);
    const DatabaseState state = DecideDatabaseState(path, ReadDatabaseFileFacts(path));
    // DecideDatabaseState classifies the file from its facts; for an unusable file, its problem is
    // the result.
    if (state.mode == DatabaseMode::Unusable) return state.problem;
    if (!QFileInfo::exists(path))
        return DbResult::Error(kDbErrNoDatabaseFile,
                               QStringLiteral("找不到数据库文件“%1”").arg(path));
    // A file that can only be read still opens for reading; only recording is refused, with the
    // state's problem.
    if (!readOnly && state.mode == DatabaseMode::ReadOnly) return state.problem;
    if (DbResult r = CheckFilingDatabase(path); !r) return r;

    // The atomic counter gives each file connection its own name, even across threads, as in
    // "zelvarin-memory-0" and then "zelvarin-memory-1".
    static QAtomicInteger<int> serial;
    const QString name = QStringLiteral("zelvarin-memory-%1").arg(serial.fetchAndAddRelaxed(1));
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Another program recording into the same file holds its lock for milliseconds.
        db.setConnectOptions(readOnly
                                 ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;"
                                                  "QSQLITE_BUSY_TIMEOUT=5000")
                                 : QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        // mode= keeps SQLite from creating a file that vanished since the check.
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        if (!db.open()) result = FromSqlError(db.lastError());
    }
    // result stays default, meaning success, unless db.open() failed; on failure the half-made
    // connection is removed and name_ stays empty.
    if (!result) {
        QSqlDatabase::removeDatabase(name);
        return result;
    }
    name_ = name;
    if (!readOnly) {
        if (DbResult r = store().ensureSchema(); !r) {
            close();
            return r;
        }
    }
    return {};
}

DbResult MemoryConnection::openForRecording(const QString& path) {
    return open(path, false);
}

DbResult MemoryConnection::openForReading(const QString& path) {
    return open(path, true);
}

QString LocalSensorName() {
    // The zero-filled buffer and the length one short of its size keep a final NUL even when the
    // host name is cut off; a failing gethostname gives an empty name.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return QString();
    return QString::fromLocal8Bit(name);
}

}  // namespace zelvarin
