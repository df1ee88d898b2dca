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

// One message waiting in the outbox for one channel.
struct OutboxEntry {
    qint64 id = 0;
    qint64 incidentId = 0;  // 0 for a digest
    QString event;          // "opened", "digest"
    QString channel;        // "mail", "webhook", "command"
    QString deliveryId;     // stable across every attempt: receivers drop duplicates by it
    QByteArray payload;     // JSON: the incident, or the digest's incidents
    int attempts = 0;
    QString lastError;
};

// Undelivered messages and why the last attempt failed.
struct OutboxStatus {
    int undelivered = 0;
    QString lastError;
};

inline const QString kEventOpened = QStringLiteral("opened");
inline const QString kEventDigest = QStringLiteral("digest");

// The outbox's table and index, written for SQLite (the dialect helper adapts them); they come
// with the memory tables, so that a database made ready by `db init` holds them.
QString OutboxSchemaStatements();

// The alert outbox beside the memory tables: one row per notification and channel, written in
// the transaction that opens the incident, claimed under a lease before sending and marked
// once delivered. SQL kept portable for the other database engine.
class OutboxStore {
  public:
    explicit OutboxStore(QSqlDatabase db);

    DbResult ensureSchema();

    // Adds one entry per channel for each incident; used inside an open transaction.
    DbResult addOpened(const QVector<Incident>& incidents, const QStringList& channels,
                       const QDateTime& now);
    DbResult addDigest(const QByteArray& payload, const QStringList& channels,
                       const QDateTime& now);

    // Undelivered entries by ID; only those due by now unless anyTime.
    DbResult pending(const QDateTime& now, bool anyTime, QVector<qint64>& ids) const;
    // Takes the lease on an entry; claimed is false when another sender holds it or it was
    // delivered meanwhile.
    DbResult claim(qint64 id, const QString& owner, const QDateTime& now, int leaseSeconds,
                   bool& claimed, OutboxEntry& entry);
    DbResult markDelivered(qint64 id, const QString& owner, const QDateTime& now);
    // A failed attempt: the next one waits its backoff; the lease is given back.
    DbResult markFailed(qint64 id, const QString& owner, const QDateTime& now,
                        const QString& error);
    DbResult status(OutboxStatus& out) const;

  private:
    DbResult add(qint64 incidentId, const QString& event, const QByteArray& payload,
                 const QStringList& channels, const QDateTime& now);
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
