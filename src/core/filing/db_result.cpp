#include "core/filing/db_result.h"

#include <QSqlError>

namespace zelvarin {

DbResult FromSqlError(const QSqlError& error) {
    bool numeric = false;
    const int n = error.nativeErrorCode().toInt(&numeric);
    QString text = error.text();
    if (text.isEmpty()) text = QStringLiteral("数据库操作失败");
    return DbResult::Error(numeric && n != 0 ? n : kDbErrGeneric, text);
}

}  // namespace zelvarin
