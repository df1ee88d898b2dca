#pragma once

#include "core/filing/db_result.h"

#include <QString>
#include <QVariantList>
#include <QVector>

namespace zelvarin {

// Every record of the filing database at dbPath in the order of "select * from 备案表", each
// with its seventeen values as stored (ID a number, a null stays null). The file is opened
// read-only and only if it exists: the export never creates or changes a database.
DbResult ReadFilingRows(const QString& dbPath, QVector<QVariantList>* records);

}  // namespace zelvarin
