#pragma once

#include "core/filing/db_result.h"
#include "core/memory/incident_store.h"
#include "core/memory/memory_types.h"
#include "core/monitor/comparison.h"
#include "core/scan/scan_types.h"
#include "core/scan/scan_walk.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zelvarin {

// One scan run as it is recorded: every answering row becomes a sighting.
struct ScanRunRecord {
    QDateTime at;
    QString rangeKey;  // the range as the run covered it, e.g. "10.77.0.1-254"
    QString method;    // "udp137", "arp", "netbios"
    // ARP: where the answers came from. Only own frames hear every machine claiming an
    // address, so only they may close IP conflicts.
    ArpSource arpSource = ArpSource::None;
    QString sensor;
    QVector<ScanRow> rows;   // silent rows are skipped
    QStringList coveredIps;  // every address the run asked
};

// One comparison as it is recorded: its findings raise incidents, and what it compared
// without a finding corrects them.
struct ComparisonRecord {
    QDateTime at;
    QVector<Finding> findings;
    QVector<AddressPair> compared;  // the answering rows the comparison looked at
    CompareChecks checks;
    QString sensor;
};

// The record of a run over a plan's range; every address counts as covered unless the run
// was stopped early.
ScanRunRecord RunRecordFrom(const ScanPlan& plan, const QDateTime& at, QVector<ScanRow> rows,
                            bool stopped, const QString& sensor);
QString ScanMethodName(ScanMethod method);                          // "udp137", "arp", "netbios"
std::optional<ScanMethod> ScanMethodFromName(const QString& name);  // the reverse

// Incidents that a recording opened (for notifications).
struct RecordOutcome {
    QVector<Incident> opened;
};

// Told of the incidents a recording opened, inside the recording's transaction, so that what it
// writes (the alert outbox) stands or falls with them.
class OpenedIncidentsWriter {
  public:
    virtual ~OpenedIncidentsWriter() = default;
    virtual DbResult write(const QSqlDatabase& db, const QVector<Incident>& opened) = 0;
};

// The memory tables of a filing database: sightings, runs and their changes, incidents,
// ignore rules and the machines expected online. Works on a connection that the caller opened;
// every recording is one transaction. Each table's queries live in a store of their own
// (sighting_store, run_store, incident_store, ignore_rule_store, expected_online_store); this
// is the one face the window and the CLI use.
class MemoryStore {
  public:
    explicit MemoryStore(QSqlDatabase db);

    const QSqlDatabase& database() const { return db_; }

    // Creates or migrates the memory tables; harmless when they are current.
    DbResult ensureSchema();
    // Whether the memory tables exist (a database never recorded into has none).
    bool hasSchema() const;

    DbResult recordScan(const ScanRunRecord& run, RecordOutcome* outcome = nullptr);
    DbResult recordComparison(const ComparisonRecord& comparison, RecordOutcome* outcome = nullptr);
    // A scan and its comparison in one transaction; either may be null.
    DbResult recordCheck(const ScanRunRecord* run, const ComparisonRecord* comparison,
                         RecordOutcome* outcome = nullptr);
    // The recordings of this store tell writer (which must outlive them) what they open.
    void setOpenedIncidentsWriter(OpenedIncidentsWriter* writer) { openedWriter_ = writer; }

    // Newest first by last seen.
    DbResult incidents(IncidentFilter filter, QVector<Incident>& out, int limit = -1) const;
    DbResult incident(qint64 id, Incident& out) const;
    // A person has seen it: no more notifications. Refused for an unknown or closed incident.
    DbResult acknowledge(qint64 id, const QString& note);
    // The finding was filed through the incident window.
    DbResult closeAsFiled(qint64 id);

    DbResult historyOfIp(const QString& ip, QVector<Sighting>& out) const;
    DbResult historyOfMac(const QString& mac, QVector<Sighting>& out) const;

    DbResult addIgnoreRule(IgnoreRule& rule);  // sets rule.id; closes matching open incidents
    DbResult ignoreRules(QVector<IgnoreRule>& out) const;
    DbResult removeIgnoreRule(qint64 id);

    // The record must exist in the filing table.
    DbResult setExpectedOnline(qint64 recordId, bool expected);
    DbResult expectedOnline(QVector<MachineExpectedOnline>& out) const;

    // What changed between the last two runs of each range, newest range first.
    DbResult latestChanges(QVector<RunChange>& out) const;

    // The ID of the first record (by ID) filed with this IP; 0 when none is.
    DbResult recordIdOfIp(const QString& ip, qint64& id) const;

  private:
    DbResult writeCheck(const ScanRunRecord* run, const ComparisonRecord* comparison,
                        RecordOutcome* outcome);
    DbResult writeScan(const ScanRunRecord& run, RecordOutcome* outcome);
    DbResult writeComparison(const ComparisonRecord& comparison, RecordOutcome* outcome);
    DbResult closeSettledConflicts(const ScanRunRecord& run);

    QSqlDatabase db_;
    OpenedIncidentsWriter* openedWriter_ = nullptr;
};

}  // namespace zelvarin
