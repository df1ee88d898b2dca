#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// One message in the outbox for one channel.
struct OutboxEntry {
    qint64 id = 0;
    qint64 incidentId = 0;  // 0 for a digest
    QString event;          // "opened", "digest"
    QString channel;        // "mail", "webhook", "command"
    QString deliveryId;     // stable across every attempt: receivers drop duplicates by it
    QByteArray payload;     // JSON: the incident, or the digest's incidents
    int attempts = 0;
    QString lastError;    // of the last attempt; for one given up, why
    QDateTime nextTry;    // when a waiting entry is tried again
    QDateTime givenUpAt;  // null unless given up

    bool givenUp() const { return givenUpAt.isValid(); }
};

// Messages that wait for an attempt, those given up, and why.
struct OutboxStatus {
    int waiting = 0;
    int givenUp = 0;
    QString lastError;      // of the waiting message that failed last
    QString givenUpReason;  // of the message given up last
};

inline const QString kEventOpened = QStringLiteral("opened");
inline const QString kEventDigest = QStringLiteral("digest");

// Attempts after which a message that keeps failing is given up.
constexpr int kOutboxMaxAttempts = 20;

// The outbox's table and index, written for SQLite (the dialect helper adapts them); they come
// with the memory tables, so that a database made ready by `db init` holds them.
QString OutboxSchemaStatements();
// The step after them: entries given up, with the time they were.
QString OutboxGivenUpStatements();

// A sender's hold on one entry it claimed, until the entry is marked: while it is held no other
// sender claims the entry, whatever its clock says. Given back when marked or destroyed.
// On PostgreSQL it is a session advisory lock of the claiming connection; on SQLite a lock on
// the entry's byte of a file beside the database.
class OutboxLease {
  public:
    OutboxLease() = default;
    OutboxLease(const OutboxLease&) = delete;
    OutboxLease& operator=(const OutboxLease&) = delete;
    OutboxLease(OutboxLease&& other) noexcept;
    OutboxLease& operator=(OutboxLease&& other) noexcept;
    ~OutboxLease();

    bool held() const { return id_ != 0; }
    qint64 id() const { return id_; }
    void release();

  private:
    friend class OutboxStore;
    qint64 id_ = 0;
    QString owner_;
    int attempts_ = 0;
    QSqlDatabase server_;  // PostgreSQL: the session that holds the advisory lock
    int lockFile_ = -1;    // SQLite: the descriptor that holds the entry's byte
};

// What marking a claimed entry came to.
struct OutboxMark {
    bool kept = false;    // false: another sender had taken the entry over meanwhile
    bool gaveUp = false;  // the failure gave the entry up
};

// The alert outbox beside the memory tables: one row per notification and channel, written in
// the transaction that opens the incident, claimed before sending and marked once delivered,
// failed or given up. Each of those steps is one method here, with all its SQL.
// Times are the outbox's clock: the server's on PostgreSQL, where senders on several machines
// meet; the caller's `now` on SQLite, where every sender is a process of one machine.
class OutboxStore {
  public:
    explicit OutboxStore(QSqlDatabase db);

    DbResult ensureSchema();

    // Adds one entry per channel for each incident; used inside an open transaction.
    DbResult addOpened(const QVector<Incident>& incidents, const QStringList& channels,
                       const QDateTime& now);
    DbResult addDigest(const QByteArray& payload, const QStringList& channels,
                       const QDateTime& now);

    // The entries of these channels that are due by now (id and channel), longest due first.
    DbResult pending(const QDateTime& now, const QStringList& channels,
                     QVector<OutboxEntry>& due) const;
    // Every entry not delivered, waiting or given up, by ID.
    DbResult undelivered(QVector<OutboxEntry>& entries) const;
    // Takes an entry for sending: the lease is held when it was free and not delivered or
    // given up meanwhile. On PostgreSQL a lease also runs out after leaseSeconds on the
    // server's clock, for a sender that lost its connection while it sent.
    DbResult claim(qint64 id, const QString& owner, int leaseSeconds, OutboxLease& lease,
                   OutboxEntry& entry);
    DbResult markDelivered(OutboxLease& lease, const QDateTime& now, OutboxMark& mark);
    // A failed attempt: the next one waits its backoff; an answer that will not change
    // (permanent) or the last allowed attempt gives the entry up, with the error as its reason.
    DbResult markFailed(OutboxLease& lease, const QDateTime& now, const QString& error,
                        bool permanent, OutboxMark& mark);
    // Makes the named entries due now with their attempts counted afresh, given up or waiting;
    // without IDs every entry given up. `requeued` gets the entries that were; an ID that is no
    // undelivered entry goes to `unknown`, and then nothing changes.
    DbResult requeue(const QVector<qint64>& ids, const QDateTime& now,
                     QVector<OutboxEntry>& requeued, QVector<qint64>& unknown);
    DbResult status(OutboxStatus& out) const;

  private:
    DbResult add(qint64 incidentId, const QString& event, const QByteArray& payload,
                 const QStringList& channels, const QDateTime& now);
    DbResult lockEntry(qint64 id, OutboxLease& lease);
    QSqlDatabase db_;
};

// Seconds before the next attempt after `attempts` failures: 1 min, doubling, at most 30 min.
qint64 RetryDelaySeconds(int attempts);

// Writes the outbox entries of the incidents a recording opens, in the recording's transaction,
// for the kinds the administrator chose and the channels set.
class OutboxWriter : public OpenedIncidentsWriter {
  public:
    OutboxWriter(QStringList kinds, QStringList channels)
        : kinds_(std::move(kinds)), channels_(std::move(channels)) {}
    DbResult write(const QSqlDatabase& db, const QVector<Incident>& opened) override;

  private:
    QStringList kinds_;
    QStringList channels_;
};

}  // namespace zelvarin
