#include "core/memory/memory_store.h"

#include "core/memory/expected_online_store.h"
#include "core/memory/ignore_rule_store.h"
#include "core/memory/incident_writer.h"
#include "core/memory/memory_schema.h"
#include "core/memory/memory_sql.h"
#include "core/memory/run_store.h"
#include "core/memory/sighting_store.h"

namespace zelvarin {

MemoryStore::MemoryStore(QSqlDatabase db) : db_(std::move(db)) {}

bool MemoryStore::hasSchema() const {
    return HasMemorySchema(db_);
}

DbResult MemoryStore::ensureSchema() {
    return EnsureMemorySchema(db_);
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

// The run, the changes since the range's previous run, the sightings and the range's hosts,
// then what the run says of the machines expected online and of address conflicts.
DbResult MemoryStore::writeScan(const ScanRunRecord& run, RecordOutcome* outcome) {
    const QVector<ScanRow> answering = AnsweringHosts(run.rows);
    qint64 runId = 0;
    if (DbResult r = InsertRun(db_, run, answering.size(), runId); !r) return r;
    RangeBefore before;
    if (DbResult r = ReadRangeBefore(db_, run.rangeKey, runId, before); !r) return r;
    KnownPairs known;
    if (DbResult r = ReadKnownPairs(db_, answering, known); !r) return r;
    const QVector<RunChange> changes = ChangesOfRun(run, answering, before, std::move(known));

    const QVector<ScanRow> ordered = InLockOrder(answering);
    if (DbResult r = WriteSightings(db_, run, ordered); !r) return r;
    if (DbResult r = ReplaceRangeHosts(db_, run.rangeKey, ordered); !r) return r;
    if (DbResult r = InsertChanges(db_, runId, changes); !r) return r;

    IncidentWriter incidents(db_, run.at, run.sensor, outcome);
    if (DbResult r = incidents.prepare(); !r) return r;
    if (DbResult r = CountSilentRuns(db_, run, MacsByIp(answering), incidents); !r) return r;
    if (HeardEveryClaim(run.arpSource))
        if (DbResult r = closeSettledConflicts(run); !r) return r;
    return incidents.expire();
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

// Incidents are locked in one order by every recorder, so that sensors recording the same
// findings at once wait for each other instead of deadlocking.
DbResult MemoryStore::writeComparison(const ComparisonRecord& comparison, RecordOutcome* outcome) {
    IncidentWriter incidents(db_, comparison.at, comparison.sensor, outcome);
    if (DbResult r = incidents.prepare(); !r) return r;
    QSet<QString> found;
    if (DbResult r = RaiseFindings(incidents, comparison.findings, found); !r) return r;
    // A host that answered without its finding had it corrected, for the checks that ran.
    if (DbResult r = CloseCorrected(db_, incidents, comparison, found); !r) return r;
    return incidents.expire();
}

DbResult MemoryStore::incidents(IncidentFilter filter, QVector<Incident>& out, int limit) const {
    return ReadIncidents(db_, filter, out, limit);
}

DbResult MemoryStore::incident(qint64 id, Incident& out) const {
    return ReadIncident(db_, id, out);
}

DbResult MemoryStore::acknowledge(qint64 id, const QString& note) {
    return AcknowledgeIncident(db_, id, note);
}

DbResult MemoryStore::closeAsFiled(qint64 id) {
    return CloseIncidentAsFiled(db_, id);
}

DbResult MemoryStore::historyOfIp(const QString& ip, QVector<Sighting>& out) const {
    return HistoryOfIp(db_, ip, out);
}

DbResult MemoryStore::historyOfMac(const QString& mac, QVector<Sighting>& out) const {
    return HistoryOfMac(db_, mac, out);
}

DbResult MemoryStore::addIgnoreRule(IgnoreRule& rule) {
    return AddIgnoreRule(db_, rule);
}

DbResult MemoryStore::ignoreRules(QVector<IgnoreRule>& out) const {
    return ReadIgnoreRules(db_, out);
}

DbResult MemoryStore::removeIgnoreRule(qint64 id) {
    return RemoveIgnoreRule(db_, id);
}

DbResult MemoryStore::setExpectedOnline(qint64 recordId, bool expected) {
    return SetExpectedOnline(db_, recordId, expected);
}

DbResult MemoryStore::expectedOnline(QVector<MachineExpectedOnline>& out) const {
    return ReadExpectedOnline(db_, out);
}

DbResult MemoryStore::latestChanges(QVector<RunChange>& out) const {
    return ReadLatestChanges(db_, out);
}

DbResult MemoryStore::recordIdOfIp(const QString& ip, qint64& id) const {
    return RecordIdOfIp(db_, ip, id);
}

}  // namespace zelvarin
