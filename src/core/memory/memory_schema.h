#pragma once

#include "core/filing/db_result.h"

#include <QSqlDatabase>

namespace zelvarin {

// Whether the memory tables exist (a database never recorded into has none).
bool HasMemorySchema(const QSqlDatabase& db);
// Creates the memory tables or migrates them forward; harmless when they are current.
DbResult EnsureMemorySchema(const QSqlDatabase& db);

}  // namespace zelvarin
