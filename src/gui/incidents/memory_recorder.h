#pragma once

#include "core/memory/memory_store.h"

#include <QObject>
#include <QString>

namespace zelvarin {

// Records what the window's scans and comparisons saw into the memory tables of the filing
// database the window works on. A database that can only be read records nothing; the first
// refusal is kept for the incident window to show, and nothing else is said.
class MemoryRecorder : public QObject {
    Q_OBJECT
  public:
    explicit MemoryRecorder(QObject* parent = nullptr);

    // Why the last recording failed; empty after a success.
    QString lastProblem() const { return lastProblem_; }

  public slots:
    void recordScan(const ScanRunRecord& run);
    void recordComparison(const ComparisonRecord& comparison);

  signals:
    // Something was recorded: open incident windows reload.
    void recorded(const RecordOutcome& outcome);

  private:
    void record(const ScanRunRecord* run, const ComparisonRecord* comparison);
    QString lastProblem_;
};

}  // namespace zelvarin
