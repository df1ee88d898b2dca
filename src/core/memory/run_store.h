#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_store.h"
#include "core/memory/memory_types.h"
#include "core/memory/sighting_store.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// The answering pairs of a run, once each, in row order, their MACs as the memory keeps them.
QVector<ScanRow> AnsweringHosts(const QVector<ScanRow>& rows);
// The hosts in one order for every recorder, so that sensors sharing some lock them alike.
QVector<ScanRow> InLockOrder(QVector<ScanRow> hosts);
// The MACs that answered for each address.
QHash<QString, QStringList> MacsByIp(const QVector<ScanRow>& hosts);

// A range as its previous run left it.
struct RangeBefore {
    bool hadRun = false;
    QHash<QString, QStringList> hosts;  // the MACs that answered then, by address
};

// Sets runId.
DbResult InsertRun(const QSqlDatabase& db, const ScanRunRecord& run, qint64 answered,
                   qint64& runId);
// The range before the run `runId`.
DbResult ReadRangeBefore(const QSqlDatabase& db, const QString& rangeKey, qint64 runId,
                         RangeBefore& out);
// What changed since the range's previous run; `known` is what the sightings knew of the
// answering MACs before this run.
QVector<RunChange> ChangesOfRun(const ScanRunRecord& run, const QVector<ScanRow>& answering,
                                const RangeBefore& before, KnownPairs known);
// The hosts a range answered with last.
DbResult ReplaceRangeHosts(const QSqlDatabase& db, const QString& rangeKey,
                           const QVector<ScanRow>& hosts);
DbResult InsertChanges(const QSqlDatabase& db, qint64 runId, const QVector<RunChange>& changes);

// What changed between the last two runs of each range, newest range first.
DbResult ReadLatestChanges(const QSqlDatabase& db, QVector<RunChange>& out);

}  // namespace zelvarin
