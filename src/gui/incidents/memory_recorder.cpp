/*
 * Both slots funnel into record, passing a scan run or a comparison with the other pointer null.
 * Each call opens a fresh recording connection, reads the notification settings again and hooks an
 * outbox writer into the store, so incidents opened while recording queue their notifications.
 * lastProblem_ is replaced on every call, and recorded is emitted only on success.
 */
#include "gui/incidents/memory_recorder.h"

#include "core/filing/database.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_settings.h"
#include "core/notify/outbox_store.h"

namespace zelvarin {

MemoryRecorder::MemoryRecorder(QObject* parent) : QObject(parent) {}

void MemoryRecorder::recordScan(const ScanRunRecord& run) {
    record(&run, nullptr);
}

void MemoryRecorder::recordComparison(const ComparisonRecord& comparison) {
    record(nullptr, &comparison);
}

void MemoryRecorder::record(const ScanRunRecord* run, const ComparisonRecord* comparison) {
    MemoryConnection conn;
    RecordOutcome outcome;
    DbResult r = conn.openForRecording(DatabasePath());
    // The incidents a recording opens queue their notifications in its transaction.
    const NotifySettings notify = ReadNotifySettings(DefaultSettingsPath());
    OutboxWriter outbox(notify.kinds, notify.channels());
    MemoryStore store = conn.store();
    store.setOpenedIncidentsWriter(&outbox);
    // If opening failed, recordCheck is skipped and the open failure becomes lastProblem_.
    if (r) r = store.recordCheck(run, comparison, &outcome);
    lastProblem_ = r ? QString() : r.description();
    if (r) emit recorded(outcome);
}

}  // namespace zelvarin
