/*
 * Checks that the database exists, reads all stored filing rows through the reader for its
 * location, and appends them to records.
 */
#include "core/export/filing_rows.h"

#include "core/export/export_result.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_store.h"
#include "core/filing/located_engine.h"

#include <QFileInfo>

namespace zelvarin {

DbResult ReadFilingRows(const QString& dbPath, QVector<QVariantList>* records) {
    if (!IsPostgresUri(dbPath) && !QFileInfo(dbPath).isFile())
        return DbResult::Error(kExportErrNoDatabase,
                               QStringLiteral("数据库文件“%1”不存在").arg(dbPath));
    const auto reader = FilingReaderFor(dbPath);
    QVector<QVariantList> rows;
    // Rows are read into a local list first, so on failure records is left as it was.
    if (DbResult r = FilingStore(*reader).storedRows(rows); !r) return r;
    records->append(rows);
    return {};
}

}  // namespace zelvarin
