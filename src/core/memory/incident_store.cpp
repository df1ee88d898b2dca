/*
 * Reads incidents and carries out the two actions a person takes on one: acknowledging it with a
 * note, and closing it as filed. Every read selects the same column list, which IncidentFrom turns
 * into an Incident by position. Filters become WHERE clauses on the state column, whose values are
 * 'open', 'acknowledged' and 'closed'.
 */
#include "core/memory/incident_store.h"

#include "core/filing/sql_dialect.h"
#include "core/memory/memory_sql.h"

namespace zelvarin {

namespace {

// IncidentFrom reads these columns by position, so this order and its indexes must change
// together.
const QString kIncidentColumns = QStringLiteral(
    "id, kind, ip, mac, filed, state, reason, first_seen, last_seen, times_seen, note, sensor");

IncidentState StateFrom(const QString& name) {
    if (name == QLatin1String("acknowledged")) return IncidentState::Acknowledged;
    if (name == QLatin1String("closed")) return IncidentState::Closed;
    // Any other state name, an empty one included, is read as Open.
    return IncidentState::Open;
}

Incident IncidentFrom(const QSqlQuery& q) {
    Incident i;
    i.id = q.value(0).toLongLong();
    i.kind = q.value(1).toString();
    i.ip = q.value(2).toString();
    i.mac = q.value(3).toString();
    i.filed = q.value(4).toString();
    i.state = StateFrom(q.value(5).toString());
    i.reason = q.value(6).toString();
    i.firstSeen = FromSeconds(q.value(7));
    i.lastSeen = FromSeconds(q.value(8));
    i.timesSeen = q.value(9).toLongLong();
    i.note = q.value(10).toString();
    i.sensor = q.value(11).toString();
    return i;
}

// Live is every state except closed; All adds no clause at all.
QString WhereOf(IncidentFilter filter) {
    switch (filter) {
        case IncidentFilter::Live:
            return QStringLiteral(" WHERE state <> 'closed'");
        case IncidentFilter::Open:
            return QStringLiteral(" WHERE state = 'open'");
        case IncidentFilter::Acknowledged:
            return QStringLiteral(" WHERE state = 'acknowledged'");
        case IncidentFilter::All:
            break;
    }
    return QString();
}

}  // namespace

DbResult ReadIncidents(const QSqlDatabase& db, IncidentFilter filter, QVector<Incident>& out,
                       int limit) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT ") + kIncidentColumns +
                        QStringLiteral(" FROM incidents") + WhereOf(filter) +
                        QStringLiteral(" ORDER BY last_seen DESC, id DESC") + LimitClause(limit);
    if (DbResult r = Prepare(q, sql); !r) return r;
    if (DbResult r = Run(q, {}); !r) return r;
    out.clear();
    while (q.next()) out.append(IncidentFrom(q));
    return {};
}

DbResult ReadIncident(const QSqlDatabase& db, qint64 id, Incident& out) {
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ") + kIncidentColumns +
                                    QStringLiteral(" FROM incidents WHERE id = ?"));
        !r)
        return r;
    if (DbResult r = Run(q, {id}); !r) return r;
    if (!q.next())
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的事件").arg(id));
    out = IncidentFrom(q);
    return {};
}

DbResult AcknowledgeIncident(const QSqlDatabase& db, qint64 id, const QString& note) {
    Incident current;
    // Reading first gives an unknown ID its own error before anything is written.
    if (DbResult r = ReadIncident(db, id, current); !r) return r;
    if (current.state == IncidentState::Closed)
        return DbResult::Error(kDbErrNoCurrentRecord, QStringLiteral("事件 %1 已关闭").arg(id));
    // The state check in the UPDATE also covers an incident that was closed between the read and
    // the write: then no row changes, and the call still succeeds.
    return Once(db,
                QStringLiteral("UPDATE incidents SET state = 'acknowledged', note = ? WHERE id = "
                               "? AND state <> 'closed'"),
                {note, id});
}

DbResult CloseIncidentAsFiled(const QSqlDatabase& db, qint64 id) {
    qint64 affected = 0;
    if (DbResult r = Once(db,
                          QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? "
                                         "WHERE id = ? AND state <> 'closed'"),
                          {kClosedFiled, id}, &affected);
        !r)
        return r;
    // Zero rows means the ID is unknown or the incident is already closed; both give the same
    // error.
    if (affected == 0)
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的未关闭事件").arg(id));
    return {};
}

}  // namespace zelvarin
