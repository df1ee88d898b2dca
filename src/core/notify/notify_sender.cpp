#include "core/notify/notify_sender.h"

#include "core/memory/memory_database.h"
#include "core/memory/memory_store.h"
#include "core/notify/outbox_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

namespace zelvarin {

namespace {

AlertMessage MessageOf(const QSqlDatabase& db, const OutboxEntry& entry) {
    if (entry.event == kEventDigest) return DigestMessage(entry.payload, entry.deliveryId);
    // The mail lists every sighting of the MAC as the database knows it at sending time.
    QVector<Sighting> sightings;
    MemoryStore memory(db);
    const Incident incident = IncidentFromPayload(entry.payload);
    if (!incident.mac.isEmpty() && !memory.historyOfMac(incident.mac, sightings)) sightings.clear();
    return OpenedMessage(entry.payload, sightings, entry.deliveryId);
}

}  // namespace

QString LeaseOwnerName() {
    static const QString name = LocalSensorName() + u':' +
                                QString::number(QCoreApplication::applicationPid()) + u':' +
                                QUuid::createUuid().toString(QUuid::Id128).left(8);
    return name;
}

DeliveryReport DeliverOutbox(QSqlDatabase db, const NotifySettings& settings,
                             const NotifySecrets& secrets, bool anyTime, int budgetSeconds) {
    DeliveryReport report;
    OutboxStore outbox(db);
    if (DbResult r = outbox.ensureSchema(); !r) {
        report.db = r;
        return report;
    }
    QVector<qint64> ids;
    if (DbResult r = outbox.pending(QDateTime::currentDateTime(), anyTime, ids); !r) {
        report.db = r;
        return report;
    }
    const QDeadlineTimer deadline(qint64(budgetSeconds) * 1000);
    const QString owner = LeaseOwnerName();
    for (qint64 id : ids) {
        if (deadline.hasExpired()) break;
        bool claimed = false;
        OutboxEntry entry;
        if (DbResult r = outbox.claim(id, owner, QDateTime::currentDateTime(), kOutboxLeaseSeconds,
                                      claimed, entry);
            !r) {
            report.db = r;
            break;
        }
        if (!claimed) continue;  // another sender has it, or delivered it meanwhile
        const ChannelResult sent = SendOn(entry.channel, MessageOf(db, entry), settings, secrets);
        const QDateTime now = QDateTime::currentDateTime();
        DbResult marked = sent.ok ? outbox.markDelivered(id, owner, now)
                                  : outbox.markFailed(id, owner, now, sent.error);
        if (sent.ok) {
            ++report.delivered;
        } else {
            ++report.failed;
            report.lastError = entry.channel + QStringLiteral("：") + sent.error;
        }
        if (!marked) {
            report.db = marked;
            break;
        }
    }
    OutboxStatus status;
    if (DbResult r = outbox.status(status); !r)
        report.db = r;
    else
        report.remaining = status.undelivered;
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
    if (digest)
        if (DbResult r = QueueDigest(db, settings, LocalSensorName(), QDateTime::currentDateTime());
            !r) {
            report.db = r;
            return report;
        }
    if (secretProblem.isEmpty()) return DeliverOutbox(db, settings, secrets, false, budgetSeconds);
    report = DeliverOutbox(db, NotifySettings(), secrets, false, 0);
    report.lastError = secretProblem;
    return report;
}

DbResult QueueDigest(QSqlDatabase db, const NotifySettings& settings, const QString& sensor,
                     const QDateTime& now) {
    MemoryStore memory(db);
    QVector<Incident> open;
    if (memory.hasSchema())
        if (DbResult r = memory.incidents(IncidentFilter::Open, open); !r) return r;
    OutboxStore outbox(db);
    if (DbResult r = outbox.ensureSchema(); !r) return r;
    return outbox.addDigest(DigestPayload(open, sensor), settings.channels(), now);
}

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
