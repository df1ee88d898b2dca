#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_types.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace zelvarin {

enum class IncidentFilter { Live, Open, Acknowledged, All };

// The incidents as people look at them and act on them; recordings raise and close them
// through IncidentWriter.

// Newest first by last seen.
DbResult ReadIncidents(const QSqlDatabase& db, IncidentFilter filter, QVector<Incident>& out,
                       int limit);
DbResult ReadIncident(const QSqlDatabase& db, qint64 id, Incident& out);
// Refused for an unknown or closed incident.
DbResult AcknowledgeIncident(const QSqlDatabase& db, qint64 id, const QString& note);
DbResult CloseIncidentAsFiled(const QSqlDatabase& db, qint64 id);

}  // namespace zelvarin
