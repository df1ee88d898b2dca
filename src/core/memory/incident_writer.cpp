/*
 * Raises, counts and closes incidents for one recording, at one moment, from one sensor. A writer
 * is built with the database, the time and the sensor name, and prepare() must run before anything
 * else: it loads the ignore rules and prepares the close query. raiseAll drops ignored and
 * repeated findings, adds a sighting to each incident that is already live, opens the rest, and
 * counts again any that another sensor opened in the meantime. New incidents are reported through
 * the optional RecordOutcome. RaiseFindings and CloseCorrected connect a comparison's findings to
 * this flow.
 */
#include "core/memory/incident_writer.h"

#include "core/export/json_lines.h"
#include "core/filing/sql_dialect.h"
#include "core/memory/ignore_rule_store.h"
#include "core/memory/memory_rules.h"
#include "core/memory/memory_sql.h"

#include <algorithm>

namespace zelvarin {

namespace {

// 30 days, or 2,592,000 seconds, without a sighting closes a live incident as gone in expire().
constexpr qint64 kGoneAfterSeconds = 30LL * 24 * 3600;

}  // namespace

QString Identity(const QString& kind, const QString& ip, const QString& mac) {
    // An identity joins the kind with the pair key of IP and MAC; findings, counted rows and
    // opened rows are all matched by it.
    return kind + u'\n' + PairKey(ip, mac);
}

IncidentWriter::IncidentWriter(const QSqlDatabase& db, QDateTime at, QString sensor,
                               RecordOutcome* outcome)
    : db_(db), at_(std::move(at)), sensor_(std::move(sensor)), outcome_(outcome) {}

DbResult IncidentWriter::prepare() {
    if (DbResult r = ReadIgnoreRules(db_, rules_); !r) return r;
    // close() reuses this prepared query, so prepare() must come before any close or raise.
    close_ = QSqlQuery(db_);
    return Prepare(close_, QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? "
                                          "WHERE kind = ? AND ip = ? AND mac = ? AND state "
                                          "<> 'closed'"));
}

bool IncidentWriter::ignored(const QString& kind, const QString& ip, const QString& mac) const {
    // Rules are judged by the recording's date, not by the current date.
    const QDate today = at_.date();
    for (const IgnoreRule& rule : rules_)
        if (IgnoreRuleMatches(rule, kind, ip, mac, today)) return true;
    return false;
}

DbResult IncidentWriter::raise(const QString& kind, const QString& ip, const QString& mac,
                               const QString& filed) {
    return raiseAll({{kind, ip, mac, filed}});
}

DbResult IncidentWriter::raiseAll(const QVector<Seen>& findings) {
    QVector<Seen> live;
    if (DbResult r = liveAmong(findings, live); !r) return r;
    QSet<QString> counted;
    if (DbResult r = countAgain(live, counted); !r) return r;
    QVector<Seen> fresh;
    // Only findings that had no live incident to count are opened.
    for (const Seen& f : live)
        if (!counted.contains(f.identity())) fresh.append(f);
    QHash<QString, qint64> opened;
    if (DbResult r = open(fresh, opened); !r) return r;
    // Another sensor opened some of the same incidents after we looked: the live incident is
    // unique, so ours did nothing and counts as one more sighting of theirs.
    return countAgain(noteOpened(fresh, opened), counted);
}

DbResult IncidentWriter::close(const QString& reason, const QString& kind, const QString& ip,
                               const QString& mac) {
    // Closes only a live incident of this exact kind and pair; finding none to close is not an
    // error.
    return Run(close_, {reason, kind, ip, mac});
}

DbResult IncidentWriter::expire() {
    // Example: with at_ at 1,000,000,000 s, every live incident last seen before 997,408,000 is
    // closed.
    return Once(db_,
                QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? WHERE "
                               "state <> 'closed' AND last_seen < ?"),
                {kClosedGone, QVariant(at_.toSecsSinceEpoch() - kGoneAfterSeconds)});
}

DbResult IncidentWriter::liveAmong(const QVector<Seen>& findings, QVector<Seen>& live) {
    QSet<QString> distinct;
    for (const Seen& f : findings) {
        // An ignored finding is not raised, and any live incident it would have counted is closed
        // with the reason ignored.
        if (ignored(f.kind, f.ip, f.mac)) {
            if (DbResult r = close(kClosedIgnored, f.kind, f.ip, f.mac); !r) return r;
        } else if (!distinct.contains(f.identity())) {
            distinct.insert(f.identity());
            live.append(f);
        }
    }
    return {};
}

DbResult IncidentWriter::countAgain(const QVector<Seen>& findings, QSet<QString>& counted) {
    // Empty input runs no query.
    if (findings.isEmpty()) return {};
    QVector<QVariantList> keys, rows;
    for (const Seen& f : findings) {
        keys.append({f.kind, f.ip, f.mac});
        rows.append({f.kind, f.ip, f.mac, f.filed});
    }
    // The rows are locked first, in a fixed order, before the update touches them.
    if (DbResult r = lockInOrder(keys); !r) return r;
    // Each finding becomes a VALUES row whose columns are named column1 to column4; the single
    // last_seen value is bound ahead of the rows. RETURNING reports the identities that had a live
    // incident.
    return InChunks(
        db_,
        QStringLiteral("UPDATE incidents SET last_seen = ?, times_seen = times_seen + 1, "
                       "filed = v.column4 FROM (VALUES "),
        QStringLiteral("(?, ?, ?, ?)"),
        QStringLiteral(") AS v WHERE incidents.kind = v.column1 AND incidents.ip = v.column2 "
                       "AND incidents.mac = v.column3 AND incidents.state <> 'closed' "
                       "RETURNING incidents.kind, incidents.ip, incidents.mac"),
        rows,
        [&](QSqlQuery& q) {
            // Each returned row marks its identity as counted, so raiseAll does not open it.
            counted.insert(
                Identity(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
        },
        {Seconds(at_)});
}

// A server locks the rows in the order of this list for every recorder, so that sensors
// counting the same incidents wait for each other instead of deadlocking.
DbResult IncidentWriter::lockInOrder(const QVector<QVariantList>& keys) {
    // Only Postgres gets this lock; on other databases the update runs without it.
    if (DialectOf(db_) != SqlDialect::Postgres) return {};
    return InChunks(db_,
                    QStringLiteral("SELECT id FROM incidents WHERE state <> "
                                   "'closed' AND (kind, ip, mac) IN (VALUES "),
                    QStringLiteral("(?, ?, ?)"),
                    QStringLiteral(") ORDER BY kind, ip, mac FOR UPDATE"), keys);
}

DbResult IncidentWriter::open(const QVector<Seen>& findings, QHash<QString, qint64>& opened) {
    QVector<QVariantList> rows;
    // first_seen and last_seen both get the recording time, and times_seen starts at 1.
    for (const Seen& f : findings)
        rows.append({f.kind, f.ip, f.mac, f.filed, Seconds(at_), Seconds(at_), sensor_});
    // The conflict target covers only live incidents: an identity that already has one inserts
    // nothing and returns no row.
    return InChunks(
        db_,
        QStringLiteral("INSERT INTO incidents (kind, ip, mac, filed, state, first_seen, "
                       "last_seen, times_seen, sensor) VALUES "),
        QStringLiteral("(?, ?, ?, ?, 'open', ?, ?, 1, ?)"),
        QStringLiteral(" ON CONFLICT (kind, ip, mac) WHERE state <> 'closed' DO NOTHING "
                       "RETURNING id, kind, ip, mac"),
        rows, [&](QSqlQuery& q) {
            opened.insert(
                Identity(q.value(1).toString(), q.value(2).toString(), q.value(3).toString()),
                q.value(0).toLongLong());
        });
}

QVector<Seen> IncidentWriter::noteOpened(const QVector<Seen>& fresh,
                                         const QHash<QString, qint64>& opened) {
    QVector<Seen> raced;
    for (const Seen& f : fresh) {
        const auto id = opened.constFind(f.identity());
        // No returned ID means the insert did nothing because another writer opened the incident,
        // so the finding goes back to be counted.
        if (id == opened.constEnd()) {
            raced.append(f);
            continue;
        }
        // Without an outcome, new incidents are still opened but not reported.
        if (!outcome_) continue;
        Incident incident;
        incident.id = id.value();
        incident.kind = f.kind;
        incident.ip = f.ip;
        incident.mac = f.mac;
        incident.filed = f.filed;
        // The reported incident is built from the values that were inserted, not read back from
        // the database.
        incident.firstSeen = incident.lastSeen = at_;
        incident.timesSeen = 1;
        incident.sensor = sensor_;
        outcome_->opened.append(incident);
    }
    return raced;
}

namespace {

// The kinds of finding that the comparison's checks looked for.
QSet<QString> CheckedKinds(const CompareChecks& checks) {
    QSet<QString> kinds;
    // Kinds whose check was off are never closed as corrected.
    if (checks.ipCheck)
        kinds << QStringLiteral("ip-filed-for-other") << QStringLiteral("ip-not-assigned");
    if (checks.macCheck)
        kinds << QStringLiteral("mac-filed-with-other") << QStringLiteral("mac-not-filed");
    return kinds;
}

// The kinds of the live incidents of the compared addresses, by address pair, read at once:
// closing one afterwards touches no other address's.
DbResult LiveKindsOf(const QSqlDatabase& db, const QVector<AddressPair>& compared,
                     QHash<QString, QStringList>& kinds) {
    QStringList ips;
    for (const AddressPair& pair : compared) ips << pair.ip;
    // Every live incident at these IPs is read, whatever its MAC, and grouped by pair key.
    ips.removeDuplicates();
    QSqlQuery live(db);
    if (DbResult r = Prepare(live, QStringLiteral("SELECT ip, mac, kind FROM incidents WHERE "
                                                  "state <> 'closed' AND ip IN (") +
                                       TextsOfBoundList(DialectOf(db)) + u')');
        !r)
        return r;
    // The IPs are bound as one list, which the dialect's TextsOfBoundList unpacks inside IN.
    if (DbResult r = Run(live, {BoundList(ips)}); !r) return r;
    while (live.next())
        kinds[PairKey(live.value(0).toString(), live.value(1).toString())].append(
            live.value(2).toString());
    return {};
}

}  // namespace

DbResult RaiseFindings(IncidentWriter& incidents, const QVector<Finding>& findings,
                       QSet<QString>& found) {
    QVector<Finding> ordered = findings;
    // Sorting by identity makes every recorder open and count in the same order; the stable sort
    // keeps equal findings in their input order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Finding& a, const Finding& b) {
        return Identity(FindingKindName(a.kind), a.ip, Upper(a.mac)) <
               Identity(FindingKindName(b.kind), b.ip, Upper(b.mac));
    });
    QVector<Seen> seen;
    for (const Finding& f : ordered) {
        seen.append({FindingKindName(f.kind), f.ip, Upper(f.mac), f.filed});
        // found receives every finding's identity, ignored ones included, and CloseCorrected
        // leaves those open.
        found.insert(seen.last().identity());
    }
    return incidents.raiseAll(seen);
}

DbResult CloseCorrected(const QSqlDatabase& db, IncidentWriter& incidents,
                        const ComparisonRecord& comparison, const QSet<QString>& found) {
    const QSet<QString> checkedKinds = CheckedKinds(comparison.checks);
    QHash<QString, QStringList> liveKinds;
    if (DbResult r = LiveKindsOf(db, comparison.compared, liveKinds); !r) return r;
    QSet<QString> done;
    for (const AddressPair& pair : comparison.compared) {
        const QString mac = Upper(pair.mac);
        const QString address = PairKey(pair.ip, mac);
        // A pair carrying the no-answer marker is skipped, and a pair listed twice is handled only
        // once.
        if (pair.mac == kNoAnswerMarker || done.contains(address)) continue;
        done.insert(address);
        // A live incident is closed as corrected only when its kind was checked and this
        // comparison did not find it again.
        for (const QString& kind : liveKinds.value(address)) {
            if (!checkedKinds.contains(kind) || found.contains(Identity(kind, pair.ip, mac)))
                continue;
            if (DbResult r = incidents.close(kClosedCorrected, kind, pair.ip, mac); !r) return r;
        }
    }
    return {};
}

}  // namespace zelvarin
