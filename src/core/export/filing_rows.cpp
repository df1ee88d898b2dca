#include "core/export/filing_rows.h"

#include "core/export/export_result.h"
#include "core/filing/filing_store.h"

#include <QFileInfo>

namespace zelvarin {

DbResult ReadFilingRows(const QString& dbPath, QVector<QVariantList>* records) {
    if (!QFileInfo(dbPath).isFile())
        return DbResult::Error(kExportErrNoDatabase,
                               QStringLiteral("数据库文件“%1”不存在").arg(dbPath));
    SqliteFileReader reader(dbPath);
    QVector<QVariantList> rows;
    if (DbResult r = FilingStore(reader).storedRows(rows); !r) return r;
    records->append(rows);
    return {};
}

}  // namespace zelvarin
