/*
 * Keeps the filing records that should be online and counts how many runs in a row missed each
 * one. The expected_online table holds a record ID and a silent-run counter. SetExpectedOnline
 * adds or removes a row, and ReadExpectedOnline joins the table with the filing table to get each
 * machine's filed IP and MAC. CountSilentRuns updates the counters after a run and raises or
 * closes incidents through an IncidentWriter.
 */
#include "core/memory/expected_online_store.h"

#include "core/memory/incident_writer.h"
#include "core/memory/memory_sql.h"

#include <QSet>

namespace zelvarin {

DbResult SetExpectedOnline(const QSqlDatabase& db, qint64 recordId, bool expected) {
    // The affected row count is not checked, so un-marking a record that was never marked still
    // succeeds.
    if (!expected)
        return Once(db, QStringLiteral("DELETE FROM expected_online WHERE record_id = ?"),
                    {recordId});
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT 1 FROM ") + FilingTable() +
                                    QStringLiteral(" WHERE \"ID\" = ?"));
        !r)
        return r;
    if (DbResult r = Run(q, {recordId}); !r) return r;
    if (!q.next())
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的备案记录").arg(recordId));
    // ON CONFLICT keeps an existing row, so marking an already expected record again does not
    // reset its silent_runs.
    return Once(db,
                QStringLiteral("INSERT INTO expected_online (record_id, silent_runs) VALUES (?, "
                               "0) ON CONFLICT (record_id) DO NOTHING"),
                {recordId});
}

DbResult ReadExpectedOnline(const QSqlDatabase& db, QVector<MachineExpectedOnline>& out) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT e.record_id, b.\"IP地址\", b.\"MAC地址\", e.silent_runs "
                               "FROM expected_online e JOIN ") +
                FilingTable() +
                QStringLiteral(" b ON b.\"ID\" = e.record_id ORDER BY e.record_id")))
        return Failed(q);
    out.clear();
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                    Upper(q.value(2).toString()), q.value(3).toInt()});
    return {};
}

DbResult RecordIdOfIp(const QSqlDatabase& db, const QString& ip, qint64& id) {
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT \"ID\" FROM ") + FilingTable() +
                                    QStringLiteral(" WHERE upper(trim(\"IP地址\")) = upper(?) "
                                                   "ORDER BY \"ID\" LIMIT 1"));
        !r)
        return r;
    if (DbResult r = Run(q, {ip.trimmed()}); !r) return r;
    id = q.next() ? q.value(0).toLongLong() : 0;
    return {};
}

DbResult CountSilentRuns(const QSqlDatabase& db, const ScanRunRecord& run,
                         const QHash<QString, QStringList>& answered, IncidentWriter& incidents) {
    const QSet<QString> covered(run.coveredIps.cbegin(), run.coveredIps.cend());
    QVector<MachineExpectedOnline> expected;
    if (DbResult r = ReadExpectedOnline(db, expected); !r) return r;
    QSqlQuery silent(db);
    if (DbResult r = Prepare(silent, QStringLiteral("UPDATE expected_online SET silent_runs = ? "
                                                    "WHERE record_id = ?"));
        !r)
        return r;
    for (const MachineExpectedOnline& m : expected) {
        // Addresses the run did not cover leave the counter as it is.
        if (!covered.contains(m.ip)) continue;
        const QStringList macs = answered.value(m.ip);
        // With no filed MAC, any answer at the IP counts as heard; with one, that MAC must be
        // among the answers. Example: filed "" with answers {"A"} is heard, while filed "B" with
        // answers {"A"} is silent.
        const bool heard = !macs.isEmpty() && (m.mac.isEmpty() || macs.contains(m.mac));
        const int silentRuns = heard ? 0 : m.silentRuns + 1;
        if (DbResult r = Run(silent, {silentRuns, m.recordId}); !r) return r;
        DbResult r;
        if (heard)
            r = incidents.close(kClosedCorrected, kExpectedHostDown, m.ip, m.mac);
        else if (silentRuns >= 2)
            r = incidents.raise(kExpectedHostDown, m.ip, m.mac, QString());
        if (!r) return r;
    }
    return {};
}

}  // namespace zelvarin
