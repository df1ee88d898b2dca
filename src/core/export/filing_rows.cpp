#include "core/export/filing_rows.h"

#include "core/export/export_result.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace zelvarin {

DbResult ReadFilingRows(const QString& dbPath, QVector<QVariantList>* records) {
    if (!QFileInfo(dbPath).isFile())
        return DbResult::Error(kExportErrNoDatabase,
                               QStringLiteral("数据库文件“%1”不存在").arg(dbPath));
    if (DbResult r = CheckFilingDatabase(dbPath); !r) return r;

    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("zelvarin-export-%1").arg(serial++);
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            result = FromSqlError(db.lastError());
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(AllRecords().text)) {
                result = FromSqlError(q.lastError());
            } else {
                while (q.next()) {
                    QVariantList values;
                    values.reserve(kFilingColumnCount);
                    for (int i = 0; i < kFilingColumnCount; ++i) values.append(q.value(i));
                    records->append(values);
                }
                if (q.lastError().isValid()) result = FromSqlError(q.lastError());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace zelvarin
