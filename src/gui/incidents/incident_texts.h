#pragma once

#include "core/memory/memory_types.h"

#include <QString>

namespace zelvarin {

// How the incident window names kinds, states and changes.
QString IncidentKindText(const QString& kind);
QString IncidentStateText(const Incident& incident);
QString ChangeText(const RunChange& change);

}  // namespace zelvarin
