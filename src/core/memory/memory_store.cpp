#include "core/memory/memory_store.h"

#include "core/export/json_lines.h"
#include "core/filing/filing_schema.h"
#include "core/filing/sql_dialect.h"
#include "core/memory/memory_rules.h"
#include "core/notify/outbox_store.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <tuple>

namespace zelvarin {

namespace {

constexpr int kSchemaVersion = 4;
constexpr qint64 kGoneAfterSeconds = 30LL * 24 * 3600;

// Forward migrations: entry i takes the memory tables from version i to i + 1.
const QStringList& Migrations() {
    static const QStringList kSteps{
        QStringLiteral(
            "CREATE TABLE scan_runs (id INTEGER PRIMARY KEY, at INTEGER NOT NULL,"
            " range_key TEXT NOT NULL, method TEXT NOT NULL, sensor TEXT NOT NULL DEFAULT '',"
            " answered INTEGER NOT NULL);"
            "CREATE INDEX scan_runs_range ON scan_runs (range_key, id);"
            "CREATE TABLE sightings (ip TEXT NOT NULL, mac TEXT NOT NULL,"
            " name TEXT NOT NULL DEFAULT '', workgroup TEXT NOT NULL DEFAULT '',"
            " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL,"
            " times_seen INTEGER NOT NULL, sensor TEXT NOT NULL DEFAULT '',"
            " PRIMARY KEY (ip, mac));"
            "CREATE INDEX sightings_mac ON sightings (mac);"
            "CREATE TABLE range_hosts (range_key TEXT NOT NULL, ip TEXT NOT NULL,"
            " mac TEXT NOT NULL, PRIMARY KEY (range_key, ip, mac));"
            "CREATE TABLE run_changes (id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL,"
            " kind TEXT NOT NULL, ip TEXT NOT NULL, mac TEXT NOT NULL,"
            " old_mac TEXT NOT NULL DEFAULT '');"
            "CREATE INDEX run_changes_run ON run_changes (run_id);"
            "CREATE TABLE incidents (id INTEGER PRIMARY KEY, kind TEXT NOT NULL,"
            " ip TEXT NOT NULL, mac TEXT NOT NULL, filed TEXT NOT NULL DEFAULT '',"
            " state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
            " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL,"
            " times_seen INTEGER NOT NULL, note TEXT NOT NULL DEFAULT '',"
            " sensor TEXT NOT NULL DEFAULT '');"
            // An incident is raised once: one live incident per identity.
            "CREATE UNIQUE INDEX incidents_live ON incidents (kind, ip, mac)"
            " WHERE state <> 'closed';"
            "CREATE INDEX incidents_live_address ON incidents (ip, mac) WHERE state <> 'closed';"
            "CREATE INDEX incidents_state ON incidents (state, last_seen);"
            "CREATE TABLE ignore_rules (id INTEGER PRIMARY KEY, match TEXT NOT NULL,"
            " first TEXT NOT NULL, last TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL DEFAULT '',"
            " until TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE expected_online (record_id INTEGER PRIMARY KEY,"
            " silent_runs INTEGER NOT NULL DEFAULT 0)"),
        // 1 -> 2: the outbox of notifications.
        OutboxSchemaStatements(),
        // 2 -> 3: how an ARP run got its answers (ArpSourceName); '' before and for others.
        QStringLiteral("ALTER TABLE scan_runs ADD COLUMN arp_source TEXT NOT NULL DEFAULT ''"),
        OutboxGivenUpStatements(),  // 3 -> 4: outbox entries given up
    };
    return kSteps;
}

DbResult Failed(const QSqlQuery& q) {
    return FromSqlError(q.lastError());
}

// Runs a prepared statement with its values bound in order.
DbResult Run(QSqlQuery& q, const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        // A null QString binds as SQL NULL; our text columns hold empty text instead.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(int(i), QStringLiteral(""));
        else
            q.bindValue(int(i), v);
    }
    if (!q.exec()) return Failed(q);
    return {};
}

DbResult Prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql)) return Failed(q);
    return {};
}

DbResult Once(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
              qint64* affected = nullptr) {
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, sql); !r) return r;
    if (DbResult r = Run(q, values); !r) return r;
    if (affected) *affected = q.numRowsAffected();
    return {};
}

// Runs "head marks, marks, ... tail" over the rows a few hundred at a time, `leading` and then
// the values of each row bound in order, and hands every statement's result rows to `each`.
// Far fewer round trips to a server than a statement per row.
DbResult InChunks(const QSqlDatabase& db, const QString& head, const QString& marks,
                  const QString& tail, const QVector<QVariantList>& rows,
                  const std::function<void(QSqlQuery&)>& each = {},
                  const QVariantList& leading = {}) {
    constexpr qsizetype kRowsPerStatement = 200;
    for (qsizetype from = 0; from < rows.size(); from += kRowsPerStatement) {
        const qsizetype n = std::min(kRowsPerStatement, rows.size() - from);
        QVariantList values = leading;
        for (qsizetype i = from; i < from + n; ++i) values += rows.at(i);
        QSqlQuery q(db);
        if (DbResult r = Prepare(q, head + QStringList(n, marks).join(u',') + tail); !r) return r;
        if (DbResult r = Run(q, values); !r) return r;
        if (each)
            while (q.next()) each(q);
    }
    return {};
}

// A transaction that rolls back unless committed. It takes SQLite's write lock at once: a
// deferred one that read first could not get it later while another recorder writes.
class Transaction {
  public:
    explicit Transaction(QSqlDatabase db) : db_(std::move(db)), q_(db_) {
        begun_ = q_.exec(BeginWriting(DialectOf(db_)));
    }
    ~Transaction() {
        if (begun_ && !done_) q_.exec(QStringLiteral("ROLLBACK"));
    }
    DbResult begun() const { return begun_ ? DbResult() : FromSqlError(q_.lastError()); }
    DbResult commit() {
        done_ = true;
        if (q_.exec(QStringLiteral("COMMIT"))) return {};
        const DbResult r = FromSqlError(q_.lastError());
        q_.exec(QStringLiteral("ROLLBACK"));
        return r;
    }

  private:
    QSqlDatabase db_;
    QSqlQuery q_;
    bool begun_ = false;
    bool done_ = false;
};

QDateTime FromSeconds(const QVariant& v) {
    return QDateTime::fromSecsSinceEpoch(v.toLongLong());
}

QVariant Seconds(const QDateTime& at) {
    return QVariant(at.toSecsSinceEpoch());
}

IncidentState StateFrom(const QString& name) {
    if (name == QLatin1String("acknowledged")) return IncidentState::Acknowledged;
    if (name == QLatin1String("closed")) return IncidentState::Closed;
    return IncidentState::Open;
}

const QString kIncidentColumns = QStringLiteral(
    "id, kind, ip, mac, filed, state, reason, first_seen, last_seen, times_seen, note, sensor");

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

QString Upper(const QString& mac) {
    return mac.trimmed().toUpper();
}

// One host's address pair, and one incident's identity, as a single key.
QString PairKey(const QString& ip, const QString& mac) {
    return ip + u'\n' + mac;
}

QString Identity(const QString& kind, const QString& ip, const QString& mac) {
    return kind + u'\n' + PairKey(ip, mac);
}

DbResult LoadIgnoreRules(const QSqlDatabase& db, QVector<IgnoreRule>& out) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT id, match, first, last, kind, until, note FROM "
                               "ignore_rules ORDER BY id")))
        return Failed(q);
    out.clear();
    while (q.next()) {
        IgnoreRule rule;
        rule.id = q.value(0).toLongLong();
        rule.match = IgnoreMatchFromName(q.value(1).toString()).value_or(IgnoreMatch::Mac);
        rule.first = q.value(2).toString();
        rule.last = q.value(3).toString();
        rule.kind = q.value(4).toString();
        rule.until = q.value(5).toString();
        rule.note = q.value(6).toString();
        out.append(rule);
    }
    return {};
}

// A finding as the incidents keep it.
struct Seen {
    QString kind, ip, mac, filed;
    QString identity() const { return Identity(kind, ip, mac); }
};

// The incident rules that one recording applies, over one open transaction.
class IncidentWriter {
  public:
    IncidentWriter(const QSqlDatabase& db, QDateTime at, QString sensor, RecordOutcome* outcome)
        : db_(db), at_(std::move(at)), sensor_(std::move(sensor)), outcome_(outcome) {}

    DbResult prepare() {
        if (DbResult r = LoadIgnoreRules(db_, rules_); !r) return r;
        close_ = QSqlQuery(db_);
        return Prepare(close_, QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? "
                                              "WHERE kind = ? AND ip = ? AND mac = ? AND state "
                                              "<> 'closed'"));
    }

    bool ignored(const QString& kind, const QString& ip, const QString& mac) const {
        const QDate today = at_.date();
        for (const IgnoreRule& rule : rules_)
            if (IgnoreRuleMatches(rule, kind, ip, mac, today)) return true;
        return false;
    }

    // A finding seen now: opens an incident, or counts it once more.
    DbResult raise(const QString& kind, const QString& ip, const QString& mac,
                   const QString& filed) {
        return raiseAll({{kind, ip, mac, filed}});
    }

    // Findings seen now, a few statements for them all: the live incidents among them are
    // counted once more, the others opened. Every recorder hands them over in one order.
    DbResult raiseAll(const QVector<Seen>& findings) {
        QVector<Seen> live;
        QSet<QString> distinct;
        for (const Seen& f : findings) {
            if (ignored(f.kind, f.ip, f.mac)) {
                if (DbResult r = close(kClosedIgnored, f.kind, f.ip, f.mac); !r) return r;
            } else if (!distinct.contains(f.identity())) {
                distinct.insert(f.identity());
                live.append(f);
            }
        }
        QSet<QString> counted;
        if (DbResult r = countAgain(live, counted); !r) return r;
        QVector<Seen> fresh;
        for (const Seen& f : live)
            if (!counted.contains(f.identity())) fresh.append(f);
        QHash<QString, qint64> opened;
        if (DbResult r = open(fresh, opened); !r) return r;
        // Another sensor opened some of the same incidents after we looked: the live incident
        // is unique, so ours did nothing and counts as one more sighting of theirs.
        QVector<Seen> raced;
        for (const Seen& f : fresh) {
            const auto id = opened.constFind(f.identity());
            if (id == opened.constEnd()) {
                raced.append(f);
            } else if (outcome_) {
                Incident incident;
                incident.id = id.value();
                incident.kind = f.kind;
                incident.ip = f.ip;
                incident.mac = f.mac;
                incident.filed = f.filed;
                incident.firstSeen = incident.lastSeen = at_;
                incident.timesSeen = 1;
                incident.sensor = sensor_;
                outcome_->opened.append(incident);
            }
        }
        return countAgain(raced, counted);
    }

    DbResult close(const QString& reason, const QString& kind, const QString& ip,
                   const QString& mac) {
        return Run(close_, {reason, kind, ip, mac});
    }

    // Live incidents not seen for a month are closed as gone.
    DbResult expire() {
        return Once(db_,
                    QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? WHERE "
                                   "state <> 'closed' AND last_seen < ?"),
                    {kClosedGone, QVariant(at_.toSecsSinceEpoch() - kGoneAfterSeconds)});
    }

  private:
    // Counts the live incidents among the findings once more; their identities go to `counted`.
    DbResult countAgain(const QVector<Seen>& findings, QSet<QString>& counted) {
        if (findings.isEmpty()) return {};
        QVector<QVariantList> keys, rows;
        for (const Seen& f : findings) {
            keys.append({f.kind, f.ip, f.mac});
            rows.append({f.kind, f.ip, f.mac, f.filed});
        }
        // A server locks the rows in the order of this list for every recorder, so that
        // sensors counting the same incidents wait for each other instead of deadlocking.
        if (DialectOf(db_) == SqlDialect::Postgres)
            if (DbResult r = InChunks(db_,
                                      QStringLiteral("SELECT id FROM incidents WHERE state <> "
                                                     "'closed' AND (kind, ip, mac) IN (VALUES "),
                                      QStringLiteral("(?, ?, ?)"),
                                      QStringLiteral(") ORDER BY kind, ip, mac FOR UPDATE"), keys);
                !r)
                return r;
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
                counted.insert(
                    Identity(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
            },
            {Seconds(at_)});
    }

    // Opens incidents for the findings; the IDs of those opened, by identity.
    DbResult open(const QVector<Seen>& findings, QHash<QString, qint64>& opened) {
        QVector<QVariantList> rows;
        for (const Seen& f : findings)
            rows.append({f.kind, f.ip, f.mac, f.filed, Seconds(at_), Seconds(at_), sensor_});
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

    QSqlDatabase db_;
    QDateTime at_;
    QString sensor_;
    RecordOutcome* outcome_;
    QVector<IgnoreRule> rules_;
    QSqlQuery close_;
};

QString FilingTable() {
    return u'"' + FilingTableName() + u'"';
}

}  // namespace

ScanRunRecord RunRecordFrom(const ScanPlan& plan, const QDateTime& at, QVector<ScanRow> rows,
                            bool stopped, const QString& sensor) {
    ScanRunRecord run;
    run.at = at;
    run.rangeKey = QStringLiteral("%1%2-%3").arg(plan.prefix).arg(plan.first).arg(plan.last);
    run.method = ScanMethodName(plan.method);
    run.sensor = sensor;
    run.rows = std::move(rows);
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
    return QString();
}

std::optional<ScanMethod> ScanMethodFromName(const QString& name) {
    for (ScanMethod m : {ScanMethod::Udp137, ScanMethod::Arp, ScanMethod::NetBios})
        if (ScanMethodName(m) == name) return m;
    return std::nullopt;
}

MemoryStore::MemoryStore(QSqlDatabase db) : db_(std::move(db)) {}

bool MemoryStore::hasSchema() const {
    return db_.tables().contains(QStringLiteral("schema_version"));
}

DbResult MemoryStore::ensureSchema() {
    int version = 0;
    if (hasSchema()) {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version"))) return Failed(q);
        if (q.next()) version = q.value(0).toInt();
    }
    if (version >= kSchemaVersion) return {};
    Transaction tx(db_);
    if (DbResult r = tx.begun(); !r) return r;
    QSqlQuery q(db_);
    if (version == 0 &&
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT "
                               "NULL)")))
        return Failed(q);
    for (int step = version; step < kSchemaVersion; ++step) {
        for (const QString& statement : Migrations().at(step).split(u';', Qt::SkipEmptyParts))
            if (!q.exec(TableDefinition(DialectOf(db_), statement))) return Failed(q);
    }
    if (DbResult r = Once(db_, QStringLiteral("DELETE FROM schema_version"), {}); !r) return r;
    if (DbResult r = Once(db_, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                          {kSchemaVersion});
        !r)
        return r;
    return tx.commit();
}

DbResult MemoryStore::writeScan(const ScanRunRecord& run, RecordOutcome* outcome) {
    // The answering pairs, once each, in row order.
    QVector<ScanRow> answering;
    QSet<QString> pairs;
    for (const ScanRow& row : run.rows) {
        if (row.isSilent() || row.ip.isEmpty()) continue;
        ScanRow r = row;
        r.mac = Upper(row.mac);
        if (pairs.contains(PairKey(r.ip, r.mac))) continue;
        pairs.insert(PairKey(r.ip, r.mac));
        answering.append(r);
    }

    QSqlQuery q(db_);
    const SqlDialect dialect = DialectOf(db_);
    if (DbResult r = Prepare(
            q, InsertGivingId(dialect, QStringLiteral("INSERT INTO scan_runs (at, range_key, "
                                                      "method, sensor, answered, arp_source) "
                                                      "VALUES (?, ?, ?, ?, ?, ?)")));
        !r)
        return r;
    if (DbResult r = Run(q, {Seconds(run.at), run.rangeKey, run.method, run.sensor,
                             qint64(answering.size()), ArpSourceName(run.arpSource)});
        !r)
        return r;
    const qint64 runId = InsertedId(dialect, q);

    // The range's previous run, as the hosts that answered then.
    bool hadPrevious = false;
    if (DbResult r = Prepare(q, QStringLiteral("SELECT 1 FROM scan_runs WHERE range_key = ? AND "
                                               "id < ? LIMIT 1"));
        !r)
        return r;
    if (DbResult r = Run(q, {run.rangeKey, runId}); !r) return r;
    hadPrevious = q.next();
    QHash<QString, QStringList> previous;
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ip, mac FROM range_hosts WHERE range_key "
                                               "= ? ORDER BY ip, mac"));
        !r)
        return r;
    if (DbResult r = Run(q, {run.rangeKey}); !r) return r;
    while (q.next()) previous[q.value(0).toString()].append(q.value(1).toString());

    // What the sightings knew of these MACs before the run, read at once and kept up to date
    // host by host below, as if each were written before the next is looked at.
    QSet<QString> macsSeen, pairsSeen;
    QStringList macs;
    for (const ScanRow& row : answering) macs << row.mac;
    macs.removeDuplicates();
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ip, mac FROM sightings WHERE mac IN (") +
                                    TextsOfBoundList(dialect) + u')');
        !r)
        return r;
    if (DbResult r = Run(q, {BoundList(macs)}); !r) return r;
    while (q.next()) {
        macsSeen.insert(q.value(1).toString());
        pairsSeen.insert(PairKey(q.value(0).toString(), q.value(1).toString()));
    }

    QVector<RunChange> changes;
    QHash<QString, QStringList> current;
    for (const ScanRow& row : answering) {
        const bool macSeenBefore = macsSeen.contains(row.mac);
        const QString pair = PairKey(row.ip, row.mac);
        const bool pairSeenBefore = pairsSeen.contains(pair);
        macsSeen.insert(row.mac);
        pairsSeen.insert(pair);
        if (hadPrevious && !macSeenBefore)
            changes.append({ChangeKind::NewMac, row.ip, row.mac, QString(), run.rangeKey, run.at});
        const auto before = previous.constFind(row.ip);
        if (before != previous.cend() && !before->contains(row.mac))
            changes.append({pairSeenBefore ? ChangeKind::FlipFlop : ChangeKind::MacChanged, row.ip,
                            row.mac, before->first(), run.rangeKey, run.at});
        current[row.ip].append(row.mac);
    }
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        if (!current.contains(it.key()))
            for (const QString& mac : it.value())
                changes.append({ChangeKind::Gone, it.key(), mac, QString(), run.rangeKey, run.at});

    // The hosts in one order for every recorder, so that sensors sharing some lock them alike.
    QVector<ScanRow> ordered = answering;
    std::sort(ordered.begin(), ordered.end(), [](const ScanRow& a, const ScanRow& b) {
        return std::tie(a.ip, a.mac) < std::tie(b.ip, b.mac);
    });
    QVector<QVariantList> sightings, hosts;
    for (const ScanRow& row : ordered) {
        sightings.append({row.ip, row.mac, row.computerName, row.workgroup, Seconds(run.at),
                          Seconds(run.at), run.sensor});
        hosts.append({run.rangeKey, row.ip, row.mac});
    }
    if (DbResult r = InChunks(db_,
                              QStringLiteral("INSERT INTO sightings (ip, mac, name, workgroup, "
                                             "first_seen, last_seen, times_seen, sensor) VALUES "),
                              QStringLiteral("(?, ?, ?, ?, ?, ?, 1, ?)"),
                              QStringLiteral(" ON CONFLICT (ip, mac) DO UPDATE SET name = "
                                             "excluded.name, workgroup = excluded.workgroup, "
                                             "last_seen = excluded.last_seen, times_seen = "
                                             "sightings.times_seen + 1, sensor = "
                                             "excluded.sensor"),
                              sightings);
        !r)
        return r;
    if (DbResult r = Once(db_, QStringLiteral("DELETE FROM range_hosts WHERE range_key = ?"),
                          {run.rangeKey});
        !r)
        return r;
    // Two sensors covering the same range at once may both write its hosts.
    if (DbResult r =
            InChunks(db_, QStringLiteral("INSERT INTO range_hosts (range_key, ip, mac) VALUES "),
                     QStringLiteral("(?, ?, ?)"), QStringLiteral(" ON CONFLICT DO NOTHING"), hosts);
        !r)
        return r;
    if (DbResult r = Prepare(q, QStringLiteral("INSERT INTO run_changes (run_id, kind, ip, mac, "
                                               "old_mac) VALUES (?, ?, ?, ?, ?)"));
        !r)
        return r;
    for (const RunChange& c : changes)
        if (DbResult r = Run(q, {runId, ChangeKindName(c.kind), c.ip, c.mac, c.oldMac}); !r)
            return r;

    // Machines expected online: two silent runs in a row raise an incident.
    IncidentWriter incidents(db_, run.at, run.sensor, outcome);
    if (DbResult r = incidents.prepare(); !r) return r;
    const QSet<QString> covered(run.coveredIps.cbegin(), run.coveredIps.cend());
    QVector<MachineExpectedOnline> expected;
    if (DbResult r = expectedOnline(expected); !r) return r;
    QSqlQuery silent(db_);
    if (DbResult r = Prepare(silent, QStringLiteral("UPDATE expected_online SET silent_runs = ? "
                                                    "WHERE record_id = ?"));
        !r)
        return r;
    for (const MachineExpectedOnline& m : expected) {
        if (!covered.contains(m.ip)) continue;
        const QStringList macs = current.value(m.ip);
        const bool answered = !macs.isEmpty() && (m.mac.isEmpty() || macs.contains(m.mac));
        const int silentRuns = answered ? 0 : m.silentRuns + 1;
        if (DbResult r = Run(silent, {silentRuns, m.recordId}); !r) return r;
        if (answered) {
            if (DbResult r = incidents.close(kClosedCorrected, kExpectedHostDown, m.ip, m.mac); !r)
                return r;
        } else if (silentRuns >= 2) {
            if (DbResult r = incidents.raise(kExpectedHostDown, m.ip, m.mac, QString()); !r)
                return r;
        }
    }
    if (HeardEveryClaim(run.arpSource))
        if (DbResult r = closeSettledConflicts(run); !r) return r;
    if (DbResult r = incidents.expire(); !r) return r;
    return {};
}

// Only own ARP frames hear every machine that claims an address (the neighbour table keeps
// one MAC, NetBIOS hears one machine). An address that one MAC answered for has its conflict
// corrected; where several still answer, an incident naming another lowest MAC describes a
// conflict that is no longer the one seen (the comparison raises the current one).
DbResult MemoryStore::closeSettledConflicts(const ScanRunRecord& run) {
    QSqlQuery close(db_);
    if (DbResult r = Prepare(close, QStringLiteral("UPDATE incidents SET state = 'closed', reason "
                                                   "= ? WHERE kind = ? AND ip = ? AND mac <> ? "
                                                   "AND state <> 'closed'"));
        !r)
        return r;
    for (const ScanRow& row : run.rows) {
        if (row.isSilent()) continue;
        const QString keep = row.otherMacs.isEmpty() ? QString() : Upper(row.mac);
        if (DbResult r = Run(close, {kClosedCorrected, kIpConflict, row.ip, keep}); !r) return r;
    }
    return {};
}

DbResult MemoryStore::writeComparison(const ComparisonRecord& comparison, RecordOutcome* outcome) {
    IncidentWriter incidents(db_, comparison.at, comparison.sensor, outcome);
    if (DbResult r = incidents.prepare(); !r) return r;

    // Incidents are locked in one order by every recorder, so that sensors recording the same
    // findings at once wait for each other instead of deadlocking.
    QVector<Finding> ordered = comparison.findings;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Finding& a, const Finding& b) {
        return Identity(FindingKindName(a.kind), a.ip, Upper(a.mac)) <
               Identity(FindingKindName(b.kind), b.ip, Upper(b.mac));
    });
    QSet<QString> found;
    QVector<Seen> seen;
    for (const Finding& f : ordered) {
        seen.append({FindingKindName(f.kind), f.ip, Upper(f.mac), f.filed});
        found.insert(seen.last().identity());
    }
    if (DbResult r = incidents.raiseAll(seen); !r) return r;

    // A host that answered without its finding had it corrected, for the checks that ran.
    QSet<QString> checkedKinds;
    if (comparison.checks.ipCheck)
        checkedKinds << QStringLiteral("ip-filed-for-other") << QStringLiteral("ip-not-assigned");
    if (comparison.checks.macCheck)
        checkedKinds << QStringLiteral("mac-filed-with-other") << QStringLiteral("mac-not-filed");
    // The live incidents of the compared addresses, read at once: closing one below touches
    // no other address's.
    QStringList ips;
    for (const AddressPair& pair : comparison.compared) ips << pair.ip;
    ips.removeDuplicates();
    QSqlQuery live(db_);
    if (DbResult r = Prepare(live, QStringLiteral("SELECT ip, mac, kind FROM incidents WHERE "
                                                  "state <> 'closed' AND ip IN (") +
                                       TextsOfBoundList(DialectOf(db_)) + u')');
        !r)
        return r;
    if (DbResult r = Run(live, {BoundList(ips)}); !r) return r;
    QHash<QString, QStringList> liveKinds;
    while (live.next())
        liveKinds[PairKey(live.value(0).toString(), live.value(1).toString())].append(
            live.value(2).toString());
    QSet<QString> done;
    for (const AddressPair& pair : comparison.compared) {
        const QString mac = Upper(pair.mac);
        const QString address = PairKey(pair.ip, mac);
        if (pair.mac == kNoAnswerMarker || done.contains(address)) continue;
        done.insert(address);
        QStringList corrected;
        for (const QString& kind : liveKinds.value(address))
            if (checkedKinds.contains(kind) && !found.contains(Identity(kind, pair.ip, mac)))
                corrected.append(kind);
        for (const QString& kind : corrected)
            if (DbResult r = incidents.close(kClosedCorrected, kind, pair.ip, mac); !r) return r;
    }
    if (DbResult r = incidents.expire(); !r) return r;
    return {};
}

DbResult MemoryStore::recordScan(const ScanRunRecord& run, RecordOutcome* outcome) {
    return recordCheck(&run, nullptr, outcome);
}

DbResult MemoryStore::recordComparison(const ComparisonRecord& comparison, RecordOutcome* outcome) {
    return recordCheck(nullptr, &comparison, outcome);
}

DbResult MemoryStore::recordCheck(const ScanRunRecord* run, const ComparisonRecord* comparison,
                                  RecordOutcome* outcome) {
    // Sensors recording at the same moment may deadlock on the rows they share; the server
    // then rolls one back, which simply records again.
    constexpr int kAttempts = 5;
    DbResult r;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        RecordOutcome tried;  // also what the outbox is written from
        r = writeCheck(run, comparison, &tried);
        if (r.number() != kDbErrConflict) {
            if (r && outcome) outcome->opened += tried.opened;
            break;
        }
    }
    return r;
}

// `outcome` is never null: the incidents it opens go to the outbox in the same transaction.
DbResult MemoryStore::writeCheck(const ScanRunRecord* run, const ComparisonRecord* comparison,
                                 RecordOutcome* outcome) {
    Transaction tx(db_);
    if (DbResult r = tx.begun(); !r) return r;
    if (run)
        if (DbResult r = writeScan(*run, outcome); !r) return r;
    if (comparison)
        if (DbResult r = writeComparison(*comparison, outcome); !r) return r;
    if (openedWriter_ && !outcome->opened.isEmpty())
        if (DbResult r = openedWriter_->write(db_, outcome->opened); !r) return r;
    return tx.commit();
}

DbResult MemoryStore::incidents(IncidentFilter filter, QVector<Incident>& out, int limit) const {
    QString where;
    switch (filter) {
        case IncidentFilter::Live:
            where = QStringLiteral(" WHERE state <> 'closed'");
            break;
        case IncidentFilter::Open:
            where = QStringLiteral(" WHERE state = 'open'");
            break;
        case IncidentFilter::Acknowledged:
            where = QStringLiteral(" WHERE state = 'acknowledged'");
            break;
        case IncidentFilter::All:
            break;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT ") + kIncidentColumns +
                        QStringLiteral(" FROM incidents") + where +
                        QStringLiteral(" ORDER BY last_seen DESC, id DESC") + LimitClause(limit);
    if (DbResult r = Prepare(q, sql); !r) return r;
    if (DbResult r = Run(q, {}); !r) return r;
    out.clear();
    while (q.next()) out.append(IncidentFrom(q));
    return {};
}

DbResult MemoryStore::incident(qint64 id, Incident& out) const {
    QSqlQuery q(db_);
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

DbResult MemoryStore::acknowledge(qint64 id, const QString& note) {
    Incident current;
    if (DbResult r = incident(id, current); !r) return r;
    if (current.state == IncidentState::Closed)
        return DbResult::Error(kDbErrNoCurrentRecord, QStringLiteral("事件 %1 已关闭").arg(id));
    return Once(db_,
                QStringLiteral("UPDATE incidents SET state = 'acknowledged', note = ? WHERE id = "
                               "? AND state <> 'closed'"),
                {note, id});
}

DbResult MemoryStore::closeAsFiled(qint64 id) {
    qint64 affected = 0;
    if (DbResult r = Once(db_,
                          QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? "
                                         "WHERE id = ? AND state <> 'closed'"),
                          {kClosedFiled, id}, &affected);
        !r)
        return r;
    if (affected == 0)
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的未关闭事件").arg(id));
    return {};
}

namespace {

DbResult History(const QSqlDatabase& db, const QString& column, const QString& value,
                 QVector<Sighting>& out) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT ip, mac, name, workgroup, first_seen, "
                                               "last_seen, times_seen FROM sightings WHERE ") +
                                    column + QStringLiteral(" = ? ORDER BY last_seen DESC"));
        !r)
        return r;
    if (DbResult r = Run(q, {value}); !r) return r;
    out.clear();
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), FromSeconds(q.value(4)), FromSeconds(q.value(5)),
                    q.value(6).toLongLong()});
    return {};
}

}  // namespace

DbResult MemoryStore::historyOfIp(const QString& ip, QVector<Sighting>& out) const {
    return History(db_, QStringLiteral("ip"), ip.trimmed(), out);
}

DbResult MemoryStore::historyOfMac(const QString& mac, QVector<Sighting>& out) const {
    return History(db_, QStringLiteral("mac"), NormalizedMac(mac).value_or(Upper(mac)), out);
}

DbResult MemoryStore::addIgnoreRule(IgnoreRule& rule) {
    Transaction tx(db_);
    if (DbResult r = tx.begun(); !r) return r;
    QSqlQuery q(db_);
    if (DbResult r = Prepare(
            q, InsertGivingId(DialectOf(db_), QStringLiteral("INSERT INTO ignore_rules (match, "
                                                             "first, last, kind, until, note) "
                                                             "VALUES (?, ?, ?, ?, ?, ?)")));
        !r)
        return r;
    if (DbResult r = Run(q, {IgnoreMatchName(rule.match), rule.first, rule.last, rule.kind,
                             rule.until, rule.note});
        !r)
        return r;
    rule.id = InsertedId(DialectOf(db_), q);
    // What the rule covers from now on is no longer an open matter.
    if (DbResult r = Prepare(q, QStringLiteral("SELECT id, kind, ip, mac FROM incidents WHERE "
                                               "state <> 'closed'"));
        !r)
        return r;
    if (DbResult r = Run(q, {}); !r) return r;
    QVector<qint64> matched;
    const QDate today = QDate::currentDate();
    while (q.next())
        if (IgnoreRuleMatches(rule, q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), today))
            matched.append(q.value(0).toLongLong());
    for (qint64 id : matched)
        if (DbResult r = Once(db_,
                              QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? "
                                             "WHERE id = ?"),
                              {kClosedIgnored, id});
            !r)
            return r;
    return tx.commit();
}

DbResult MemoryStore::ignoreRules(QVector<IgnoreRule>& out) const {
    return LoadIgnoreRules(db_, out);
}

DbResult MemoryStore::removeIgnoreRule(qint64 id) {
    qint64 affected = 0;
    if (DbResult r =
            Once(db_, QStringLiteral("DELETE FROM ignore_rules WHERE id = ?"), {id}, &affected);
        !r)
        return r;
    if (affected == 0)
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的忽略规则").arg(id));
    return {};
}

DbResult MemoryStore::setExpectedOnline(qint64 recordId, bool expected) {
    if (!expected)
        return Once(db_, QStringLiteral("DELETE FROM expected_online WHERE record_id = ?"),
                    {recordId});
    QSqlQuery q(db_);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT 1 FROM ") + FilingTable() +
                                    QStringLiteral(" WHERE \"ID\" = ?"));
        !r)
        return r;
    if (DbResult r = Run(q, {recordId}); !r) return r;
    if (!q.next())
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的备案记录").arg(recordId));
    return Once(db_,
                QStringLiteral("INSERT INTO expected_online (record_id, silent_runs) VALUES (?, "
                               "0) ON CONFLICT (record_id) DO NOTHING"),
                {recordId});
}

DbResult MemoryStore::recordIdOfIp(const QString& ip, qint64& id) const {
    QSqlQuery q(db_);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT \"ID\" FROM ") + FilingTable() +
                                    QStringLiteral(" WHERE upper(trim(\"IP地址\")) = upper(?) "
                                                   "ORDER BY \"ID\" LIMIT 1"));
        !r)
        return r;
    if (DbResult r = Run(q, {ip.trimmed()}); !r) return r;
    id = q.next() ? q.value(0).toLongLong() : 0;
    return {};
}

DbResult MemoryStore::expectedOnline(QVector<MachineExpectedOnline>& out) const {
    QSqlQuery q(db_);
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

DbResult MemoryStore::latestChanges(QVector<RunChange>& out) const {
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral(
            "SELECT c.kind, c.ip, c.mac, c.old_mac, r.range_key, r.at FROM run_changes c JOIN "
            "scan_runs r ON r.id = c.run_id WHERE c.run_id IN (SELECT max(id) FROM scan_runs "
            "GROUP BY range_key) ORDER BY r.at DESC, c.id")))
        return Failed(q);
    out.clear();
    while (q.next()) {
        RunChange c;
        const QString kind = q.value(0).toString();
        c.kind = ChangeKindFromName(kind).value_or(ChangeKind::NewMac);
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
