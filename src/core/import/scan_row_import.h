#pragma once

// Scan rows as rows of the filing import: a scan row fills IP地址, MAC地址, 计算机名 and
// 工作组名 of a filing record and nothing else.

#include "core/import/import_loop.h"
#include "core/scan/scan_types.h"

#include <QString>
#include <QVector>

namespace zelvarin {

// The stored positions a scan row writes: 1 IP地址, 2 MAC地址, 7 计算机名, 8 工作组名.
const QVector<int>& ScanRowColumns();

// The rows in list order, listRow counting from 1. A silent row goes in as it stands, the
// no-answer marker as its MAC address.
QVector<ImportRow> ScanImportRows(const QVector<ScanRow>& rows);

// The plan of a bulk import of `rowCount` scan rows.
ImportPlan ScanImportPlan(MatchKey key, DuplicateTreatment onDuplicate, int rowCount);

// The Yes / No question of the single-row transfer, which always matches by IP address.
QString TransferQuestionText(const QString& ip);

}  // namespace zelvarin
