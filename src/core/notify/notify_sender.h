#pragma once

#include "core/filing/db_result.h"
#include "core/notify/channels.h"
#include "core/notify/notify_settings.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace zelvarin {

// What one pass over the outbox did.
struct DeliveryReport {
    int delivered = 0;
    int failed = 0;         // attempts that failed in this pass
    int leasesLost = 0;     // sent, but another sender had taken the entry over: not counted
    int remaining = 0;      // entries waiting afterwards, of any sender
    int givenUp = 0;        // entries given up in the outbox, of any pass
    QString givenUpReason;  // of the entry given up last
    QString lastError;      // of this pass; empty when nothing failed
    QStringList notes;      // one line each: a channel passed over, an entry given up, a lease lost
    DbResult db;            // the outbox could not be read or written
};

// Seconds a sender holds an entry on a server's clock while it tries it.
constexpr int kOutboxLeaseSeconds = 120;

// How a pass goes.
struct DeliveryOptions {
    // No attempt starts after this, and none runs past it.
    int budgetSeconds = 60;
    // The sender's clock, asked for the times an SQLite outbox keeps (a server keeps its own).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};

// Sends what is due in the outbox of a database on the channels the settings have (entries of
// other channels are left to the senders that have them): each entry claimed under a lease,
// sent, and marked delivered, given a later retry, or given up. The channels take turns, each
// with its share of the budget; one that fails is passed over for the rest of the pass, so a
// relay that never answers costs one attempt's time and the other channels go on.
// Blocks: call it off the UI thread, on a connection of the calling thread.
DeliveryReport DeliverOutbox(QSqlDatabase db, const NotifySettings& settings,
                             const NotifySecrets& secrets, const DeliveryOptions& options);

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
