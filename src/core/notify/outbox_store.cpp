#include "core/notify/outbox_store.h"

#include "core/filing/sql_dialect.h"
#include "core/notify/notify_message.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace zelvarin {

namespace {

DbResult Exec(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    if (!q.prepare(sql)) return FromSqlError(q.lastError());
    for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(int(i), values.at(i));
    if (!q.exec()) return FromSqlError(q.lastError());
    return {};
}

}  // namespace

qint64 RetryDelaySeconds(int attempts) {
    qint64 delay = 60;
    for (int i = 1; i < attempts && delay < 1800; ++i) delay *= 2;
    return qMin<qint64>(delay, 1800);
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

DbResult OutboxStore::ensureSchema() {
    // A role that may only record (a sensor on a shared register) may not create tables, not
    // even one that exists: ask first.
    if (HasTable(db_, QStringLiteral("alert_outbox"))) return {};
    QSqlQuery q(db_);
    for (const QString& statement : OutboxSchemaStatements().split(u';', Qt::SkipEmptyParts))
        if (DbResult r = Exec(q, TableDefinition(DialectOf(db_), statement), {}); !r) return r;
    return {};
}

DbResult OutboxStore::add(qint64 incidentId, const QString& event, const QByteArray& payload,
                          const QStringList& channels, const QDateTime& now) {
    QSqlQuery q(db_);
    if (!q.prepare(QStringLiteral("INSERT INTO alert_outbox (incident_id, event, channel, "
                                  "delivery_id, payload, created_at, next_try) VALUES (?, ?, ?, "
                                  "?, ?, ?, ?)")))
        return FromSqlError(q.lastError());
    for (const QString& channel : channels) {
        const QVariantList values{incidentId,
                                  event,
                                  channel,
                                  QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  QString::fromUtf8(payload),
                                  now.toSecsSinceEpoch(),
                                  now.toSecsSinceEpoch()};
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

DbResult OutboxStore::pending(const QDateTime& now, bool anyTime, QVector<qint64>& ids) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (DbResult r = Exec(q,
                          QStringLiteral("SELECT id FROM alert_outbox WHERE delivered_at IS NULL "
                                         "AND next_try <= ? ORDER BY id"),
                          {anyTime ? std::numeric_limits<qint64>::max() : now.toSecsSinceEpoch()});
        !r)
        return r;
    ids.clear();
    while (q.next()) ids.append(q.value(0).toLongLong());
    return {};
}

DbResult OutboxStore::claim(qint64 id, const QString& owner, const QDateTime& now, int leaseSeconds,
                            bool& claimed, OutboxEntry& entry) {
    const qint64 t = now.toSecsSinceEpoch();
    QSqlQuery q(db_);
    // One statement decides: of two senders, only one sees its update change the row. On a
    // server a sender passes over an entry another is claiming at this moment rather than
    // wait for it.
    const QString claimable = QStringLiteral(
        "id = ? AND delivered_at IS NULL AND (lease_until IS NULL OR lease_until < ?)");
    const QString which = DialectOf(db_) == SqlDialect::Postgres
                              ? QStringLiteral("id = (SELECT id FROM alert_outbox WHERE ") +
                                    claimable + QStringLiteral(" FOR UPDATE SKIP LOCKED)")
                              : claimable;
    if (DbResult r = Exec(q,
                          QStringLiteral("UPDATE alert_outbox SET lease_until = ?, lease_owner = ? "
                                         "WHERE ") +
                              which,
                          {t + leaseSeconds, owner, id, t});
        !r)
        return r;
    claimed = q.numRowsAffected() == 1;
    if (!claimed) return {};
    if (DbResult r =
            Exec(q,
                 QStringLiteral("SELECT incident_id, event, channel, delivery_id, payload, "
                                "attempts, last_error FROM alert_outbox WHERE id = ?"),
                 {id});
        !r)
        return r;
    if (!q.next()) {
        claimed = false;
        return {};
    }
    entry.id = id;
    entry.incidentId = q.value(0).toLongLong();
    entry.event = q.value(1).toString();
    entry.channel = q.value(2).toString();
    entry.deliveryId = q.value(3).toString();
    entry.payload = q.value(4).toString().toUtf8();
    entry.attempts = q.value(5).toInt();
    entry.lastError = q.value(6).toString();
    return {};
}

DbResult OutboxStore::markDelivered(qint64 id, const QString& owner, const QDateTime& now) {
    QSqlQuery q(db_);
    return Exec(q,
                QStringLiteral("UPDATE alert_outbox SET delivered_at = ?, lease_until = NULL, "
                               "lease_owner = NULL, last_error = '' WHERE id = ? AND lease_owner "
                               "= ?"),
                {now.toSecsSinceEpoch(), id, owner});
}

DbResult OutboxStore::markFailed(qint64 id, const QString& owner, const QDateTime& now,
                                 const QString& error) {
    QSqlQuery q(db_);
    if (DbResult r =
            Exec(q, QStringLiteral("SELECT attempts FROM alert_outbox WHERE id = ?"), {id});
        !r)
        return r;
    const int attempts = (q.next() ? q.value(0).toInt() : 0) + 1;
    return Exec(q,
                QStringLiteral("UPDATE alert_outbox SET attempts = ?, next_try = ?, lease_until = "
                               "NULL, lease_owner = NULL, last_error = ? WHERE id = ? AND "
                               "lease_owner = ?"),
                {attempts, now.toSecsSinceEpoch() + RetryDelaySeconds(attempts), error, id, owner});
}

DbResult OutboxStore::status(OutboxStatus& out) const {
    QSqlQuery q(db_);
    if (DbResult r = Exec(q,
                          QStringLiteral("SELECT count(*) FROM alert_outbox WHERE delivered_at IS "
                                         "NULL"),
                          {});
        !r)
        return r;
    out.undelivered = q.next() ? q.value(0).toInt() : 0;
    if (DbResult r =
            Exec(q,
                 QStringLiteral("SELECT last_error FROM alert_outbox WHERE delivered_at IS "
                                "NULL AND last_error <> '' ORDER BY next_try DESC, id "
                                "DESC LIMIT 1"),
                 {});
        !r)
        return r;
    out.lastError = q.next() ? q.value(0).toString() : QString();
    return {};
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
