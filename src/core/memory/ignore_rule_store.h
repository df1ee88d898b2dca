#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_types.h"

#include <QSqlDatabase>
#include <QVector>

namespace zelvarin {

// The ignore rules, in the order they were made.
DbResult ReadIgnoreRules(const QSqlDatabase& db, QVector<IgnoreRule>& out);
// Sets rule.id; closes the open incidents the rule covers, in the same transaction.
DbResult AddIgnoreRule(const QSqlDatabase& db, IgnoreRule& rule);
// Refused for an unknown rule.
DbResult RemoveIgnoreRule(const QSqlDatabase& db, qint64 id);

}  // namespace zelvarin
