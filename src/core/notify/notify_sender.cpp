/*
 * Runs one delivery pass over the alert outbox. DeliverOutbox lists the due entries and hands
 * their (channel, id) pairs to ChannelTurns, which picks the order and the time each attempt may
 * take. Each picked entry is claimed under a lease, built into a message, sent with SendOn, and
 * marked delivered or failed; every outcome is tallied in one DeliveryReport. The first outbox
 * error stops the pass and is left in report.db. DeliverDatabaseOutbox wraps this with its own
 * connection and an optional digest, while SendTestMessages sends directly and never touches the
 * outbox.
 */
#include "core/notify/notify_sender.h"

#include "core/memory/memory_database.h"
#include "core/memory/memory_store.h"
#include "core/notify/channel_turns.h"
#include "core/notify/outbox_store.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

namespace zelvarin {

namespace {

// Digest entries are built from their payload alone; an opened entry decodes its incident so the
// mail can list that MAC's sightings.
AlertMessage MessageOf(const QSqlDatabase& db, const OutboxEntry& entry) {
    if (entry.event == kEventDigest) return DigestMessage(entry.payload, entry.deliveryId);
    // The mail lists every sighting of the MAC as the database knows it at sending time.
    QVector<Sighting> sightings;
    MemoryStore memory(db);
    const Incident incident = IncidentFromPayload(entry.payload);
    // A failed history lookup clears whatever was partly read, so the mail goes out with no
    // sightings rather than an incomplete list; an incident without a MAC skips the lookup.
    if (!incident.mac.isEmpty() && !memory.historyOfMac(incident.mac, sightings)) sightings.clear();
    return OpenedMessage(entry.payload, sightings, entry.deliveryId);
}

// The name of one pass on the leases it takes: two passes of one process are two senders.
QString PassOwnerName() {
    // The counter is shared by every call in the process, so successive passes get owners ending
    // in ":0", ":1" and so on, and their leases never match each other's lease_owner.
    static QAtomicInteger<int> serial;
    return LeaseOwnerName() + u':' + QString::number(serial.fetchAndAddRelaxed(1));
}

void Note(DeliveryReport& report, const OutboxEntry& entry, const QString& what) {
    report.notes.append(QStringLiteral("通知 %1（%2）%3").arg(entry.id).arg(entry.channel, what));
}

// One attempt at one claimed entry, marked and counted; false when the outbox failed.
bool Attempt(QSqlDatabase db, OutboxStore& outbox, OutboxLease& lease, const OutboxEntry& entry,
             const NotifySettings& settings, const NotifySecrets& secrets,
             const DeliveryOptions& options, ChannelTurns& turns, DeliveryReport& report) {
    QElapsedTimer took;
    took.start();
    // The attempt's time limit comes from turns, bounded by the configured per-attempt timeout, so
    // no single send outruns the pass's budget.
    const ChannelResult sent = SendOn(entry.channel, MessageOf(db, entry), settings, secrets,
                                      turns.secondsLeft(settings.timeoutSeconds));
    // Elapsed time and failure go back to turns, which is how a failing channel loses its
    // remaining turns in this pass.
    turns.spent(entry.channel, took.elapsed(), !sent.ok);
    OutboxMark mark;
    // The mark's DbResult replaces report.db, so a false return here is what stops DeliverOutbox.
    report.db = sent.ok
                    ? outbox.markDelivered(lease, options.clock(), mark)
                    : outbox.markFailed(lease, options.clock(), sent.error, sent.permanent, mark);
    if (!report.db) return false;
    // kept is false when the update matched no row still owned by this pass, meaning another
    // sender has the entry; the outcome is counted only as a lost lease and the pass goes on.
    if (!mark.kept) {
        ++report.leasesLost;
        Note(report, entry,
             sent.ok ? QStringLiteral("已由其他发送者接手：本次送达不计入")
                     : QStringLiteral("已由其他发送者接手：本次失败不计入"));
        return true;
    }
    if (sent.ok) {
        ++report.delivered;
        return true;
    }
    ++report.failed;
    report.lastError = entry.channel + QStringLiteral("：") + sent.error;
    // The note depends on whether this failure used up the entry's attempts or was permanent;
    // otherwise the entry waits for its retry time.
    if (mark.gaveUp)
        Note(report, entry, QStringLiteral("已放弃发送：") + sent.error);
    else
        report.notes.append(report.lastError + QStringLiteral("；本轮不再尝试此通道"));
    return true;
}

// On a status error only report.db is set, and remaining, givenUp and givenUpReason keep their
// zero or empty values.
void CountWhatIsLeft(OutboxStore& outbox, DeliveryReport& report) {
    OutboxStatus status;
    if (DbResult r = outbox.status(status); !r) {
        report.db = r;
        return;
    }
    report.remaining = status.waiting;
    report.givenUp = status.givenUp;
    report.givenUpReason = status.givenUpReason;
}

}  // namespace

// Computed once per process; the random fragment separates two processes that happen to share a
// sensor name and pid.
QString LeaseOwnerName() {
    static const QString name = LocalSensorName() + u':' +
                                QString::number(QCoreApplication::applicationPid()) + u':' +
                                QUuid::createUuid().toString(QUuid::Id128).left(8);
    return name;
}

DeliveryReport DeliverOutbox(QSqlDatabase db, const NotifySettings& settings,
                             const NotifySecrets& secrets, const DeliveryOptions& options) {
    DeliveryReport report;
    OutboxStore outbox(db);
    if (DbResult r = outbox.ensureSchema(); !r) {
        report.db = r;
        return report;
    }
    QVector<OutboxEntry> due;
    // pending returns only id and channel; the full entry is read when it is claimed, so it
    // reflects changes made after this listing.
    if (DbResult r = outbox.pending(options.clock(), settings.channels(), due); !r) {
        report.db = r;
        return report;
    }
    QList<QPair<QString, qint64>> entries;
    for (const OutboxEntry& e : due) entries.append({e.channel, e.id});
    ChannelTurns turns(entries, options.budgetSeconds);
    const QString owner = PassOwnerName();
    // The loop ends when turns returns an empty channel, either because every entry has been taken
    // or because the budget is spent.
    for (QString channel = turns.next(); !channel.isEmpty(); channel = turns.next()) {
        OutboxLease lease;
        OutboxEntry entry;
        // The lease is new on every turn, and its destructor at the end of the iteration gives
        // back any lock the mark left behind.
        report.db = outbox.claim(turns.take(channel), owner, kOutboxLeaseSeconds, lease, entry);
        if (!report.db) return report;
        if (!lease.held()) continue;  // another sender has it, or delivered it meanwhile
        if (!Attempt(db, outbox, lease, entry, settings, secrets, options, turns, report))
            return report;
    }
    // Reached only when no outbox error occurred, so remaining and givenUp describe the outbox
    // after this pass.
    CountWhatIsLeft(outbox, report);
    return report;
}

DeliveryReport DeliverDatabaseOutbox(const QString& dbPath, const NotifySettings& settings,
                                     const NotifySecrets& secrets, const QString& secretProblem,
                                     bool digest, int budgetSeconds) {
    MemoryConnection conn;
    DeliveryReport report;
    if (DbResult r = conn.openForRecording(dbPath); !r) {
        report.db = r;
        return report;
    }
    const QSqlDatabase db = conn.store().database();
    // The digest is queued before sending so that it goes out in this same pass.
    if (digest)
        if (DbResult r = QueueDigest(db, settings, LocalSensorName(), QDateTime::currentDateTime());
            !r) {
            report.db = r;
            return report;
        }
    DeliveryOptions options;
    options.budgetSeconds = budgetSeconds;
    // A refused secret file stops all sending, including channels that need no secret; the report
    // then carries only the outbox counts and the problem.
    if (secretProblem.isEmpty()) return DeliverOutbox(db, settings, secrets, options);
    OutboxStore outbox(db);
    CountWhatIsLeft(outbox, report);
    report.lastError = secretProblem;
    return report;
}

DbResult QueueDigest(QSqlDatabase db, const NotifySettings& settings, const QString& sensor,
                     const QDateTime& now) {
    MemoryStore memory(db);
    QVector<Incident> open;
    // Without the memory schema the digest is still queued, with an empty incident list.
    if (memory.hasSchema())
        if (DbResult r = memory.incidents(IncidentFilter::Open, open); !r) return r;
    OutboxStore outbox(db);
    if (DbResult r = outbox.ensureSchema(); !r) return r;
    // The digest is added once for each channel currently set.
    return outbox.addDigest(DigestPayload(open, sensor), settings.channels(), now);
}

// Each channel gets its own fresh delivery ID, and each result is kept whether or not the send
// succeeded.
QVector<ChannelTest> SendTestMessages(const NotifySettings& settings, const NotifySecrets& secrets,
                                      const QString& sensor) {
    QVector<ChannelTest> results;
    for (const QString& channel : settings.channels()) {
        const AlertMessage m =
            TestMessage(sensor, QUuid::createUuid().toString(QUuid::WithoutBraces));
        results.append({channel, SendOn(channel, m, settings, secrets)});
    }
    return results;
}

}  // namespace zelvarin
