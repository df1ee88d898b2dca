#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_store.h"
#include "core/memory/memory_types.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

class IncidentWriter;

// The record must exist in the filing table.
DbResult SetExpectedOnline(const QSqlDatabase& db, qint64 recordId, bool expected);
// With each machine's filed IP and MAC, by record ID.
DbResult ReadExpectedOnline(const QSqlDatabase& db, QVector<MachineExpectedOnline>& out);
// The ID of the first record (by ID) filed with this IP; 0 when none is.
DbResult RecordIdOfIp(const QSqlDatabase& db, const QString& ip, qint64& id);

// A run heard, or did not hear, the machines expected online at the addresses it covered:
// two silent runs in a row raise an incident, an answer corrects it. `answered` holds the
// MACs that answered, by address.
DbResult CountSilentRuns(const QSqlDatabase& db, const ScanRunRecord& run,
                         const QHash<QString, QStringList>& answered, IncidentWriter& incidents);

}  // namespace zelvarin
