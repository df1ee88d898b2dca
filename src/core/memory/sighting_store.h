#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_store.h"
#include "core/memory/memory_types.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace zelvarin {

// What the sightings know of some MACs: the MACs, and the address pairs they were seen in
// (as PairKey).
struct KnownPairs {
    QSet<QString> macs;
    QSet<QString> pairs;
};

// The pairs of the hosts' MACs, read at once.
DbResult ReadKnownPairs(const QSqlDatabase& db, const QVector<ScanRow>& hosts, KnownPairs& out);
// Every host of the run seen once more (or first) at the run's time, its name and workgroup
// as it answered now. Hosts are written in the order given.
DbResult WriteSightings(const QSqlDatabase& db, const ScanRunRecord& run,
                        const QVector<ScanRow>& hosts);

// The pairs of an address, or of a MAC in any of its spellings; newest first by last seen.
DbResult HistoryOfIp(const QSqlDatabase& db, const QString& ip, QVector<Sighting>& out);
DbResult HistoryOfMac(const QSqlDatabase& db, const QString& mac, QVector<Sighting>& out);

}  // namespace zelvarin
