/*
 * Turns a finished scan into the rows that record it and the changes it shows. The calls depend on
 * each other in order: InsertRun gives the run id, and ReadRangeBefore needs that id to find
 * earlier runs. The range's hosts must also be read before ReplaceRangeHosts overwrites them,
 * since ChangesOfRun compares against them. ChangesOfRun works purely in memory, from the
 * answering hosts, the range as it was, and what the sightings knew, and InsertChanges stores its
 * result under the run id. ReadLatestChanges reads back the changes of each range's newest run.
 */
#include "core/memory/run_store.h"

#include "core/memory/memory_rules.h"
#include "core/memory/memory_sql.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace zelvarin {

ScanRunRecord RunRecordFrom(const ScanPlan& plan, const QDateTime& at, QVector<ScanRow> rows,
                            bool stopped, const QString& sensor) {
    ScanRunRecord run;
    run.at = at;
    run.rangeKey = QStringLiteral("%1%2-%3").arg(plan.prefix).arg(plan.first).arg(plan.last);
    run.method = ScanMethodName(plan.method);
    run.sensor = sensor;
    run.rows = std::move(rows);
    // Only a run that was not stopped claims to have covered the range's addresses; a stopped run
    // keeps coveredIps empty.
    if (!stopped) run.coveredIps = WalkAddresses(plan);
    return run;
}

QString ScanMethodName(ScanMethod method) {
    switch (method) {
        case ScanMethod::Udp137:
            return QStringLiteral("udp137");
        case ScanMethod::Arp:
            return QStringLiteral("arp");
        case ScanMethod::NetBios:
            return QStringLiteral("netbios");
    }
    // Reached only for a value outside the enum; the empty name then matches nothing in
    // ScanMethodFromName.
    return QString();
}

std::optional<ScanMethod> ScanMethodFromName(const QString& name) {
    // Inverts ScanMethodName by trying each method; the match is exact, so "ARP" gives nullopt.
    for (ScanMethod m : {ScanMethod::Udp137, ScanMethod::Arp, ScanMethod::NetBios})
        if (ScanMethodName(m) == name) return m;
    return std::nullopt;
}

QVector<ScanRow> AnsweringHosts(const QVector<ScanRow>& rows) {
    QVector<ScanRow> answering;
    QSet<QString> pairs;
    for (const ScanRow& row : rows) {
        // Silent rows and rows without an address are dropped. The MAC is upper-cased before the
        // duplicate check, so "aa-bb-cc-dd-ee-ff" and "AA-BB-CC-DD-EE-FF" at one address count
        // once, and the first row keeps its name and workgroup.
        if (row.isSilent() || row.ip.isEmpty()) continue;
        ScanRow r = row;
        r.mac = Upper(row.mac);
        if (pairs.contains(PairKey(r.ip, r.mac))) continue;
        pairs.insert(PairKey(r.ip, r.mac));
        answering.append(r);
    }
    return answering;
}

QVector<ScanRow> InLockOrder(QVector<ScanRow> hosts) {
    std::sort(hosts.begin(), hosts.end(), [](const ScanRow& a, const ScanRow& b) {
        return std::tie(a.ip, a.mac) < std::tie(b.ip, b.mac);
    });
    return hosts;
}

QHash<QString, QStringList> MacsByIp(const QVector<ScanRow>& hosts) {
    QHash<QString, QStringList> macs;
    // Each address's MACs keep the order of hosts.
    for (const ScanRow& row : hosts) macs[row.ip].append(row.mac);
    return macs;
}

DbResult InsertRun(const QSqlDatabase& db, const ScanRunRecord& run, qint64 answered,
                   qint64& runId) {
    // InsertOne fills runId with the new row's id; the answered count is passed separately from
    // the run's rows.
    return InsertOne(db,
                     QStringLiteral("INSERT INTO scan_runs (at, range_key, method, sensor, "
                                    "answered, arp_source) VALUES (?, ?, ?, ?, ?, ?)"),
                     {Seconds(run.at), run.rangeKey, run.method, run.sensor, answered,
                      ArpSourceName(run.arpSource)},
                     runId);
}

DbResult ReadRangeBefore(const QSqlDatabase& db, const QString& rangeKey, qint64 runId,
                         RangeBefore& out) {
    QSqlQuery q(db);
    // An earlier run is any run of the same range with a smaller id, so earlier means inserted
    // earlier, not an earlier at.
    if (DbResult r = Prepare(q, QStringLiteral("SELECT 1 FROM scan_runs WHERE range_key = ? AND "
                                               "id < ? LIMIT 1"));
        !r)
        return r;
    if (DbResult r = Run(q, {rangeKey, runId}); !r) return r;
    out.hadRun = q.next();
    // Results are appended to out.hosts, which is not cleared here. The ORDER BY leaves each
    // address's MACs ascending, and the first of them becomes old_mac in ChangesOfHost.
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ip, mac FROM range_hosts WHERE range_key "
                                               "= ? ORDER BY ip, mac"));
        !r)
        return r;
    if (DbResult r = Run(q, {rangeKey}); !r) return r;
    while (q.next()) out.hosts[q.value(0).toString()].append(q.value(1).toString());
    return {};
}

namespace {

// What one answering host changed. `known` is kept up to date host by host, as if each were
// written before the next is looked at.
void ChangesOfHost(const ScanRunRecord& run, const ScanRow& row, const RangeBefore& before,
                   KnownPairs& known, QVector<RunChange>& changes) {
    // Both lookups happen before the inserts, so a MAC that answers twice in this run is new only
    // at its first host. Later hosts in the run see it as known.
    const bool macSeenBefore = known.macs.contains(row.mac);
    const QString pair = PairKey(row.ip, row.mac);
    const bool pairSeenBefore = known.pairs.contains(pair);
    known.macs.insert(row.mac);
    known.pairs.insert(pair);
    // The first run of a range reports no NewMac at all, since there is nothing to compare
    // against.
    if (before.hadRun && !macSeenBefore)
        changes.append({ChangeKind::NewMac, row.ip, row.mac, QString(), run.rangeKey, run.at});
    const auto was = before.hosts.constFind(row.ip);
    // Applies only to an address that answered last time and not with this MAC. The change is a
    // FlipFlop when the sightings (or an earlier host of this run) had this exact pair, and
    // MacChanged otherwise.
    if (was != before.hosts.cend() && !was->contains(row.mac))
        changes.append({pairSeenBefore ? ChangeKind::FlipFlop : ChangeKind::MacChanged, row.ip,
                        row.mac, was->first(), run.rangeKey, run.at});
}

}  // namespace

QVector<RunChange> ChangesOfRun(const ScanRunRecord& run, const QVector<ScanRow>& answering,
                                const RangeBefore& before, KnownPairs known) {
    QVector<RunChange> changes;
    for (const ScanRow& row : answering) ChangesOfHost(run, row, before, known, changes);
    const QHash<QString, QStringList> now = MacsByIp(answering);
    // Gone is per address: one change for each MAC the address had, and only when no MAC answers
    // for it now.
    for (auto it = before.hosts.cbegin(); it != before.hosts.cend(); ++it)
        if (!now.contains(it.key()))
            for (const QString& mac : it.value())
                changes.append({ChangeKind::Gone, it.key(), mac, QString(), run.rangeKey, run.at});
    return changes;
}

DbResult ReplaceRangeHosts(const QSqlDatabase& db, const QString& rangeKey,
                           const QVector<ScanRow>& hosts) {
    // Delete first, then insert, so range_hosts holds this run's hosts only; an empty host list
    // leaves the range with no rows.
    if (DbResult r =
            Once(db, QStringLiteral("DELETE FROM range_hosts WHERE range_key = ?"), {rangeKey});
        !r)
        return r;
    QVector<QVariantList> rows;
    for (const ScanRow& row : hosts) rows.append({rangeKey, row.ip, row.mac});
    // Two sensors covering the same range at once may both write its hosts.
    return InChunks(db, QStringLiteral("INSERT INTO range_hosts (range_key, ip, mac) VALUES "),
                    QStringLiteral("(?, ?, ?)"), QStringLiteral(" ON CONFLICT DO NOTHING"), rows);
}

DbResult InsertChanges(const QSqlDatabase& db, qint64 runId, const QVector<RunChange>& changes) {
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, QStringLiteral("INSERT INTO run_changes (run_id, kind, ip, mac, "
                                               "old_mac) VALUES (?, ?, ?, ?, ?)"));
        !r)
        return r;
    // One prepared insert per change, returning at the first failure. Range and time are not
    // stored here; ReadLatestChanges takes them from scan_runs.
    for (const RunChange& c : changes)
        if (DbResult r = Run(q, {runId, ChangeKindName(c.kind), c.ip, c.mac, c.oldMac}); !r)
            return r;
    return {};
}

DbResult ReadLatestChanges(const QSqlDatabase& db, QVector<RunChange>& out) {
    QSqlQuery q(db);
    // The newest run of each range is the one with the largest id. Ranges are ordered by that
    // run's time, newest first, and changes follow insertion order within a run. A range whose
    // newest run changed nothing contributes no rows.
    if (!q.exec(QStringLiteral(
            "SELECT c.kind, c.ip, c.mac, c.old_mac, r.range_key, r.at FROM run_changes c JOIN "
            "scan_runs r ON r.id = c.run_id WHERE c.run_id IN (SELECT max(id) FROM scan_runs "
            "GROUP BY range_key) ORDER BY r.at DESC, c.id")))
        return Failed(q);
    out.clear();
    while (q.next()) {
        RunChange c;
        // A kind name this build does not know is read as NewMac rather than skipped.
        c.kind = ChangeKindFromName(q.value(0).toString()).value_or(ChangeKind::NewMac);
        c.ip = q.value(1).toString();
        c.mac = q.value(2).toString();
        c.oldMac = q.value(3).toString();
        c.rangeKey = q.value(4).toString();
        c.at = FromSeconds(q.value(5));
        out.append(c);
    }
    return {};
}

}  // namespace zelvarin
