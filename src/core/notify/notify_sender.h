#pragma once

#include "core/filing/db_result.h"
#include "core/notify/channels.h"
#include "core/notify/notify_settings.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace zelvarin {

// What one pass over the outbox did.
struct DeliveryReport {
    int delivered = 0;
    int failed = 0;
    int remaining = 0;  // undelivered entries left afterwards, of any sender
    QString lastError;  // of this pass; empty when nothing failed
    DbResult db;        // the outbox could not be read or written
};

// Seconds a sender holds an entry while it tries it.
constexpr int kOutboxLeaseSeconds = 120;

// Sends what waits in the outbox of a database: each entry claimed under a lease, sent on its
// channel, marked delivered or given a later retry. Entries not due yet wait unless anyTime.
// Stops starting new attempts once budgetSeconds have passed; what is left stays queued.
// Blocks: call it off the UI thread, on a connection of the calling thread.
DeliveryReport DeliverOutbox(QSqlDatabase db, const NotifySettings& settings,
                             const NotifySecrets& secrets, bool anyTime, int budgetSeconds);

// The same on a connection of its own to the filing database at dbPath, after queueing the
// digest when asked. A secretProblem (a refused secret file) sends nothing and is reported as
// the pass's error, with the count of what waits.
DeliveryReport DeliverDatabaseOutbox(const QString& dbPath, const NotifySettings& settings,
                                     const NotifySecrets& secrets, const QString& secretProblem,
                                     bool digest, int budgetSeconds);

// Queues the digest of the open incidents for every channel set.
DbResult QueueDigest(QSqlDatabase db, const NotifySettings& settings, const QString& sensor,
                     const QDateTime& now);

// The test message through every channel set, not queued: each channel's result.
struct ChannelTest {
    QString channel;
    ChannelResult result;
};
QVector<ChannelTest> SendTestMessages(const NotifySettings& settings, const NotifySecrets& secrets,
                                      const QString& sensor);

// This process's name on the leases it takes.
QString LeaseOwnerName();

}  // namespace zelvarin
