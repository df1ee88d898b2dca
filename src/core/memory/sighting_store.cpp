/*
 * Keeps one sightings row per address and MAC pair. WriteSightings upserts a run's hosts: the
 * first sighting inserts a row, and later ones bump its count and last time. ReadKnownPairs reads
 * in one query every pair already held for the run's MACs, which is the input ChangesOfRun needs.
 * HistoryOfIp and HistoryOfMac list the pairs of one address or MAC through the shared History
 * query.
 */
#include "core/memory/sighting_store.h"

#include "core/filing/sql_dialect.h"
#include "core/memory/memory_rules.h"
#include "core/memory/memory_sql.h"

namespace zelvarin {

namespace {

DbResult History(const QSqlDatabase& db, const QString& column, const QString& value,
                 QVector<Sighting>& out) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The column name is spliced into the SQL, while the value is bound. Only the two fixed names
    // passed by HistoryOfIp and HistoryOfMac reach this point.
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ip, mac, name, workgroup, first_seen, "
                                               "last_seen, times_seen FROM sightings WHERE ") +
                                    column + QStringLiteral(" = ? ORDER BY last_seen DESC"));
        !r)
        return r;
    if (DbResult r = Run(q, {value}); !r) return r;
    // out is cleared only after the query has run, so a failed query leaves it as it was.
    out.clear();
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), FromSeconds(q.value(4)), FromSeconds(q.value(5)),
                    q.value(6).toLongLong()});
    return {};
}

}  // namespace

DbResult ReadKnownPairs(const QSqlDatabase& db, const QVector<ScanRow>& hosts, KnownPairs& out) {
    QStringList macs;
    for (const ScanRow& row : hosts) macs << row.mac;
    // Each MAC is bound once, inside a single list parameter. out is added to, not cleared, so
    // results accumulate into what the caller passes.
    macs.removeDuplicates();
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ip, mac FROM sightings WHERE mac IN (") +
                                    TextsOfBoundList(DialectOf(db)) + u')');
        !r)
        return r;
    if (DbResult r = Run(q, {BoundList(macs)}); !r) return r;
    while (q.next()) {
        out.macs.insert(q.value(1).toString());
        out.pairs.insert(PairKey(q.value(0).toString(), q.value(1).toString()));
    }
    return {};
}

DbResult WriteSightings(const QSqlDatabase& db, const ScanRunRecord& run,
                        const QVector<ScanRow>& hosts) {
    QVector<QVariantList> rows;
    // A new row gets the run's time as both first_seen and last_seen, with times_seen 1. On
    // conflict, first_seen stays and the count rises by one (3 becomes 4). Name, workgroup, sensor
    // and last_seen take this run's values.
    for (const ScanRow& row : hosts)
        rows.append({row.ip, row.mac, row.computerName, row.workgroup, Seconds(run.at),
                     Seconds(run.at), run.sensor});
    return InChunks(db,
                    QStringLiteral("INSERT INTO sightings (ip, mac, name, workgroup, "
                                   "first_seen, last_seen, times_seen, sensor) VALUES "),
                    QStringLiteral("(?, ?, ?, ?, ?, ?, 1, ?)"),
                    QStringLiteral(" ON CONFLICT (ip, mac) DO UPDATE SET name = "
                                   "excluded.name, workgroup = excluded.workgroup, "
                                   "last_seen = excluded.last_seen, times_seen = "
                                   "sightings.times_seen + 1, sensor = "
                                   "excluded.sensor"),
                    rows);
}

DbResult HistoryOfIp(const QSqlDatabase& db, const QString& ip, QVector<Sighting>& out) {
    // The address is only trimmed, so it must match the stored text exactly.
    return History(db, QStringLiteral("ip"), ip.trimmed(), out);
}

DbResult HistoryOfMac(const QSqlDatabase& db, const QString& mac, QVector<Sighting>& out) {
    // A MAC is matched in its normalised form when NormalizedMac can read it, and otherwise simply
    // upper-cased as typed.
    return History(db, QStringLiteral("mac"), NormalizedMac(mac).value_or(Upper(mac)), out);
}

}  // namespace zelvarin
