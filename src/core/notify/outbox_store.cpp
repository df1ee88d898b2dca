#include "core/notify/outbox_store.h"

#include "core/filing/sql_dialect.h"
#include "core/notify/notify_message.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelvarin {

namespace {

// The advisory locks of the outbox on a server: this class and the entry's ID (entries beyond
// 2^31 share a lock with an older one, which only makes one of them wait a pass).
constexpr int kServerLockClass = 0x7A6F7862;

DbResult Exec(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    if (!q.prepare(sql)) return FromSqlError(q.lastError());
    for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(int(i), values.at(i));
    if (!q.exec()) return FromSqlError(q.lastError());
    return {};
}

bool OnServer(const QSqlDatabase& db) {
    return DialectOf(db) == SqlDialect::Postgres;
}

// The outbox's clock as a one-row table clock(t), in seconds since the epoch, put before a
// statement: the server's now(), or on SQLite the caller's time, which Clocked() binds ahead of
// the statement's own values.
QString WithClock(const QSqlDatabase& db) {
    return OnServer(db)
               ? QStringLiteral(
                     "WITH clock(t) AS (SELECT CAST(EXTRACT(EPOCH FROM now()) AS BIGINT)) ")
               : QStringLiteral("WITH clock(t) AS (SELECT ?) ");
}

QVariantList Clocked(const QSqlDatabase& db, const QDateTime& now, QVariantList values) {
    if (!OnServer(db)) values.prepend(now.toSecsSinceEpoch());
    return values;
}

int ServerLockKey(qint64 id) {
    return int(id & 0x7FFFFFFF);
}

// The columns EntryFrom() reads, in its order.
const QString kEntryColumns = QStringLiteral(
    "id, incident_id, event, channel, delivery_id, payload, attempts, last_error, next_try, "
    "given_up_at");

OutboxEntry EntryFrom(const QSqlQuery& q) {
    OutboxEntry e;
    e.id = q.value(0).toLongLong();
    e.incidentId = q.value(1).toLongLong();
    e.event = q.value(2).toString();
    e.channel = q.value(3).toString();
    e.deliveryId = q.value(4).toString();
    e.payload = q.value(5).toString().toUtf8();
    e.attempts = q.value(6).toInt();
    e.lastError = q.value(7).toString();
    e.nextTry = QDateTime::fromSecsSinceEpoch(q.value(8).toLongLong());
    if (!q.value(9).isNull()) e.givenUpAt = QDateTime::fromSecsSinceEpoch(q.value(9).toLongLong());
    return e;
}

// The file of an SQLite database, given by its path or a file: URI; empty for one in memory.
QString DatabaseFileOf(const QSqlDatabase& db) {
    const QString name = db.databaseName();
    const QString path = name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
    return path == QLatin1String(":memory:") ? QString() : path;
}

DbResult LockFileError(const QString& path, const QString& why) {
    return DbResult::Error(kDbErrGeneric,
                           QStringLiteral("无法使用发件箱的锁文件“%1”：%2").arg(path, why));
}

// Opens (or makes) the lock file with the database's own permissions, so that whoever may
// write the database may lock its entries; -1 after saying why in `error`.
int OpenLockFile(const QString& path, const QString& database, DbResult& error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    const mode_t mode =
        ::stat(QFile::encodeName(database).constData(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    int fd = ::open(name.constData(), kFlags | O_CREAT | O_EXCL, mode);
    // The umask would keep a database's group out of a lock file made here.
    if (fd >= 0) ::fchmod(fd, mode);
    if (fd < 0 && errno == EEXIST) fd = ::open(name.constData(), kFlags);
    if (fd < 0) {
        error = LockFileError(path, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = LockFileError(path, QStringLiteral("不是普通文件"));
        return -1;
    }
    return fd;
}

}  // namespace

qint64 RetryDelaySeconds(int attempts) {
    qint64 delay = 60;
    for (int i = 1; i < attempts && delay < 1800; ++i) delay *= 2;
    return qMin<qint64>(delay, 1800);
}

OutboxLease::OutboxLease(OutboxLease&& other) noexcept {
    *this = std::move(other);
}

OutboxLease& OutboxLease::operator=(OutboxLease&& other) noexcept {
    if (this == &other) return *this;
    release();
    std::swap(id_, other.id_);
    std::swap(owner_, other.owner_);
    std::swap(attempts_, other.attempts_);
    std::swap(server_, other.server_);
    std::swap(lockFile_, other.lockFile_);
    return *this;
}

OutboxLease::~OutboxLease() {
    release();
}

void OutboxLease::release() {
    if (server_.isValid() && id_ != 0) {
        QSqlQuery q(server_);
        // A connection that is gone took the lock with it.
        (void)Exec(q,
                   QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS integer), CAST(? AS "
                                  "integer))"),
                   {kServerLockClass, ServerLockKey(id_)});
    }
    // Closing the descriptor gives back its byte lock (an open file description's lock).
    if (lockFile_ >= 0) ::close(lockFile_);
    lockFile_ = -1;
    server_ = QSqlDatabase();
    id_ = 0;
    owner_.clear();
    attempts_ = 0;
}

OutboxStore::OutboxStore(QSqlDatabase db) : db_(std::move(db)) {}

QString OutboxSchemaStatements() {
    // id is the engine's row key; lease_until and delivered_at stay NULL until set.
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS alert_outbox (id INTEGER PRIMARY KEY,"
        " incident_id INTEGER NOT NULL, event TEXT NOT NULL,"
        " channel TEXT NOT NULL, delivery_id TEXT NOT NULL UNIQUE,"
        " payload TEXT NOT NULL, created_at INTEGER NOT NULL,"
        " attempts INTEGER NOT NULL DEFAULT 0, next_try INTEGER NOT NULL,"
        " lease_until INTEGER, lease_owner TEXT, delivered_at INTEGER,"
        " last_error TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX IF NOT EXISTS alert_outbox_pending ON alert_outbox (delivered_at, next_try)");
}

QString OutboxGivenUpStatements() {
    // NULL while the entry waits; last_error keeps why it was given up.
    return QStringLiteral("ALTER TABLE alert_outbox ADD COLUMN given_up_at INTEGER");
}

DbResult OutboxStore::ensureSchema() {
    // A role that may only record (a sensor on a shared register) may not create tables, not
    // even one that exists: ask first.
    if (HasTable(db_, QStringLiteral("alert_outbox"))) return {};
    QSqlQuery q(db_);
    const QString all = OutboxSchemaStatements() + u';' + OutboxGivenUpStatements();
    for (const QString& statement : all.split(u';', Qt::SkipEmptyParts))
        if (DbResult r = Exec(q, TableDefinition(DialectOf(db_), statement), {}); !r) return r;
    return {};
}

DbResult OutboxStore::add(qint64 incidentId, const QString& event, const QByteArray& payload,
                          const QStringList& channels, const QDateTime& now) {
    QSqlQuery q(db_);
    if (!q.prepare(WithClock(db_) +
                   QStringLiteral("INSERT INTO alert_outbox (incident_id, event, channel, "
                                  "delivery_id, payload, created_at, next_try) VALUES (?, ?, ?, "
                                  "?, ?, ?, (SELECT t FROM clock))")))
        return FromSqlError(q.lastError());
    for (const QString& channel : channels) {
        const QVariantList values =
            Clocked(db_, now,
                    {incidentId, event, channel, QUuid::createUuid().toString(QUuid::WithoutBraces),
                     QString::fromUtf8(payload), now.toSecsSinceEpoch()});
        for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(int(i), values.at(i));
        if (!q.exec()) return FromSqlError(q.lastError());
    }
    return {};
}

DbResult OutboxStore::addOpened(const QVector<Incident>& incidents, const QStringList& channels,
                                const QDateTime& now) {
    for (const Incident& i : incidents)
        if (DbResult r = add(i.id, kEventOpened, IncidentPayload(i), channels, now); !r) return r;
    return {};
}

DbResult OutboxStore::addDigest(const QByteArray& payload, const QStringList& channels,
                                const QDateTime& now) {
    return add(0, kEventDigest, payload, channels, now);
}

DbResult OutboxStore::pending(const QDateTime& now, const QStringList& channels,
                              QVector<OutboxEntry>& due) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (DbResult r =
            Exec(q,
                 WithClock(db_) +
                     QStringLiteral("SELECT id, channel FROM alert_outbox WHERE "
                                    "delivered_at IS NULL AND given_up_at IS NULL AND "
                                    "next_try <= (SELECT t FROM clock) AND channel IN (") +
                     TextsOfBoundList(DialectOf(db_)) + QStringLiteral(") ORDER BY next_try, id"),
                 Clocked(db_, now, {BoundList(channels)}));
        !r)
        return r;
    due.clear();
    while (q.next()) {
        OutboxEntry e;
        e.id = q.value(0).toLongLong();
        e.channel = q.value(1).toString();
        due.append(e);
    }
    return {};
}

DbResult OutboxStore::undelivered(QVector<OutboxEntry>& entries) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (DbResult r = Exec(q,
                          QStringLiteral("SELECT ") + kEntryColumns +
                              QStringLiteral(" FROM alert_outbox WHERE delivered_at IS NULL "
                                             "ORDER BY id"),
                          {});
        !r)
        return r;
    entries.clear();
    while (q.next()) entries.append(EntryFrom(q));
    return {};
}

DbResult OutboxStore::lockEntry(qint64 id, OutboxLease& lease) {
    if (OnServer(db_)) {
        QSqlQuery q(db_);
        if (DbResult r = Exec(q,
                              QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS integer), "
                                             "CAST(? AS integer))"),
                              {kServerLockClass, ServerLockKey(id)});
            !r)
            return r;
        if (!q.next() || !q.value(0).toBool()) return {};
        lease.server_ = db_;
        lease.id_ = id;
        return {};
    }
    // One byte of one file per entry, locked through its open file description: such a lock
    // also keeps two senders of one process apart, goes with a sender that dies, and leaves
    // no file per entry behind. The database's own write lock is never held for a send.
    const QString database = DatabaseFileOf(db_);
    if (database.isEmpty()) {  // no other connection can reach it
        lease.id_ = id;
        return {};
    }
    // Beside the database, as its journal is.
    const QString path = database + QStringLiteral("-outbox.lock");
    DbResult error;
    const int fd = OpenLockFile(path, database, error);
    if (fd < 0) return error;
    struct flock byte {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = off_t(id);
    byte.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &byte) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EAGAIN || why == EACCES) return {};  // another sender holds it
        return LockFileError(path, QString::fromLocal8Bit(std::strerror(why)));
    }
    lease.lockFile_ = fd;
    lease.id_ = id;
    return {};
}

DbResult OutboxStore::claim(qint64 id, const QString& owner, int leaseSeconds, OutboxLease& lease,
                            OutboxEntry& entry) {
    lease.release();
    if (DbResult r = lockEntry(id, lease); !r || !lease.held()) return r;
    QSqlQuery q(db_);
    // On SQLite the entry's lock alone keeps senders apart, and no process's clock is asked.
    // On a server a sender that lost its connection (and its lock) may still be sending: its
    // lease, on the server's clock, keeps the others away meanwhile.
    const QString sql =
        OnServer(db_) ? WithClock(db_) +
                            QStringLiteral(
                                "UPDATE alert_outbox SET lease_owner = ?, lease_until = "
                                "(SELECT t FROM clock) + ? WHERE id = ? AND delivered_at IS NULL "
                                "AND given_up_at IS NULL AND (lease_until IS NULL OR "
                                "lease_until < (SELECT t FROM clock))")
                      : QStringLiteral(
                            "UPDATE alert_outbox SET lease_owner = ?, lease_until = NULL "
                            "WHERE id = ? AND delivered_at IS NULL AND given_up_at IS NULL");
    const QVariantList values =
        OnServer(db_) ? QVariantList{owner, leaseSeconds, id} : QVariantList{owner, id};
    DbResult r = Exec(q, sql, values);
    if (r && q.numRowsAffected() == 1)
        r = Exec(q,
                 QStringLiteral("SELECT ") + kEntryColumns +
                     QStringLiteral(" FROM alert_outbox WHERE id = ?"),
                 {id});
    if (!r || !q.next()) {
        lease.release();
        return r;
    }
    entry = EntryFrom(q);
    lease.owner_ = owner;
    lease.attempts_ = entry.attempts;
    return {};
}

DbResult OutboxStore::markDelivered(OutboxLease& lease, const QDateTime& now, OutboxMark& mark) {
    mark = {};
    QSqlQuery q(db_);
    const DbResult r = Exec(
        q,
        WithClock(db_) +
            QStringLiteral("UPDATE alert_outbox SET delivered_at = (SELECT t FROM clock), "
                           "lease_until = NULL, lease_owner = NULL, last_error = '' WHERE id = ? "
                           "AND lease_owner = ? AND delivered_at IS NULL"),
        Clocked(db_, now, {lease.id_, lease.owner_}));
    mark.kept = r && q.numRowsAffected() == 1;
    lease.release();
    return r;
}

DbResult OutboxStore::markFailed(OutboxLease& lease, const QDateTime& now, const QString& error,
                                 bool permanent, OutboxMark& mark) {
    mark = {};
    const int attempts = lease.attempts_ + 1;
    const bool giveUp = permanent || attempts >= kOutboxMaxAttempts;
    QSqlQuery q(db_);
    const DbResult r = Exec(
        q,
        WithClock(db_) +
            QStringLiteral("UPDATE alert_outbox SET attempts = ?, next_try = (SELECT t FROM "
                           "clock) + ?, given_up_at = CASE WHEN ? = 1 THEN (SELECT t FROM clock) "
                           "END, lease_until = NULL, lease_owner = NULL, last_error = ? WHERE "
                           "id = ? AND lease_owner = ? AND delivered_at IS NULL"),
        Clocked(db_, now,
                {attempts, RetryDelaySeconds(attempts), giveUp ? 1 : 0, error, lease.id_,
                 lease.owner_}));
    mark.kept = r && q.numRowsAffected() == 1;
    mark.gaveUp = mark.kept && giveUp;
    lease.release();
    return r;
}

DbResult OutboxStore::requeue(const QVector<qint64>& ids, const QDateTime& now,
                              QVector<OutboxEntry>& requeued, QVector<qint64>& unknown) {
    requeued.clear();
    unknown.clear();
    QVector<OutboxEntry> all;
    if (DbResult r = undelivered(all); !r) return r;
    QVector<OutboxEntry> chosen;
    for (const OutboxEntry& e : all)
        if (ids.isEmpty() ? e.givenUp() : ids.contains(e.id)) chosen.append(e);
    for (qint64 id : ids)
        if (std::none_of(chosen.cbegin(), chosen.cend(),
                         [id](const OutboxEntry& e) { return e.id == id; }))
            unknown.append(id);
    if (!unknown.isEmpty()) return {};
    QSqlQuery q(db_);
    if (!q.prepare(WithClock(db_) +
                   QStringLiteral("UPDATE alert_outbox SET given_up_at = NULL, attempts = 0, "
                                  "next_try = (SELECT t FROM clock), last_error = '' WHERE id = "
                                  "? AND delivered_at IS NULL")))
        return FromSqlError(q.lastError());
    for (const OutboxEntry& e : chosen) {
        const QVariantList values = Clocked(db_, now, {e.id});
        for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(int(i), values.at(i));
        if (!q.exec()) return FromSqlError(q.lastError());
        // Delivered meanwhile by a sender that had it: nothing to requeue.
        if (q.numRowsAffected() == 1) requeued.append(e);
    }
    return {};
}

DbResult OutboxStore::status(OutboxStatus& out) const {
    QSqlQuery q(db_);
    if (DbResult r = Exec(q,
                          QStringLiteral("SELECT count(*), count(given_up_at) FROM alert_outbox "
                                         "WHERE delivered_at IS NULL"),
                          {});
        !r)
        return r;
    const int undelivered = q.next() ? q.value(0).toInt() : 0;
    out.givenUp = q.value(1).toInt();
    out.waiting = undelivered - out.givenUp;
    const auto lastText = [&](const QString& which, QString& text) {
        if (DbResult r = Exec(q,
                              QStringLiteral("SELECT last_error FROM alert_outbox WHERE "
                                             "delivered_at IS NULL AND last_error <> '' AND ") +
                                  which + QStringLiteral(" DESC, id DESC") + LimitClause(1),
                              {});
            !r)
            return r;
        text = q.next() ? q.value(0).toString() : QString();
        return DbResult();
    };
    if (DbResult r =
            lastText(QStringLiteral("given_up_at IS NULL ORDER BY next_try"), out.lastError);
        !r)
        return r;
    return lastText(QStringLiteral("given_up_at IS NOT NULL ORDER BY given_up_at"),
                    out.givenUpReason);
}

DbResult OutboxWriter::write(const QSqlDatabase& db, const QVector<Incident>& opened) {
    if (channels_.isEmpty()) return {};
    QVector<Incident> chosen;
    for (const Incident& i : opened)
        if (kinds_.isEmpty() || kinds_.contains(i.kind)) chosen.append(i);
    if (chosen.isEmpty()) return {};
    OutboxStore store(db);
    if (DbResult r = store.ensureSchema(); !r) return r;
    return store.addOpened(chosen, channels_, chosen.first().firstSeen);
}

}  // namespace zelvarin
