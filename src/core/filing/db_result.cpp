#include "core/filing/db_result.h"

#include <QSqlError>

namespace zelvarin {

namespace {

// What went wrong, in the user's words, by SQLite's primary result code (the low byte of an
// extended one); the engine's own text follows it as the detail.
QString SentenceFor(int code) {
    switch (code & 0xff) {
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return QStringLiteral("数据库正被其他程序使用，请稍后再试。");
        case 8:  // SQLITE_READONLY
            return QStringLiteral("数据库只能读取，不能写入。");
        case 10:  // SQLITE_IOERR
            return QStringLiteral("读写数据库文件时出错。");
        case 11:  // SQLITE_CORRUPT
            return QStringLiteral("数据库文件已损坏。");
        case 13:  // SQLITE_FULL
            return QStringLiteral("磁盘已满，数据库无法写入。");
        case 14:  // SQLITE_CANTOPEN
            return QStringLiteral("无法打开数据库文件。");
        case 19:  // SQLITE_CONSTRAINT
            return QStringLiteral("数据不符合数据库的约束，未能保存。");
        case 26:  // SQLITE_NOTADB
            return QStringLiteral("文件不是数据库。");
        default:
            return QStringLiteral("数据库操作失败。");
    }
}

}  // namespace

namespace {

// SQLSTATE classes (PostgreSQL, appendix A).
DbResult FromSqlState(const QString& state, const QString& detail) {
    int number = kDbErrServer;
    QString text = QStringLiteral("数据库服务器拒绝了这一操作。");
    if (state == QLatin1String("42501")) {
        number = kDbErrNoPermission;
        text = QStringLiteral(
            "当前数据库用户的角色无权进行这一操作（修改备案表需要 zelvarin_admin "
            "角色）。");
    } else if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
        number = kDbErrConnection;
        text = QStringLiteral("与数据库服务器的连接已断开。");
    } else if (state == QLatin1String("40001") || state == QLatin1String("40P01")) {
        number = kDbErrConflict;
        text = QStringLiteral("数据库正被其他程序同时修改，请稍后再试。");
    } else if (state.startsWith(QLatin1String("23"))) {
        text = QStringLiteral("数据不符合数据库的约束，未能保存。");
    }
    if (!detail.isEmpty()) text += QStringLiteral("详细信息：") + detail;
    return DbResult::Error(number, text);
}

// SQLite's codes, extended ones included, have at most four digits.
bool IsSqlState(const QString& code) {
    return code.size() == 5;
}

}  // namespace

DbResult FromSqlError(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    if (IsSqlState(code)) return FromSqlState(code, error.text().trimmed());
    bool numeric = false;
    const int n = error.nativeErrorCode().toInt(&numeric);
    const int number = numeric && n != 0 ? n : kDbErrGeneric;
    QString text = SentenceFor(number);
    const QString detail = error.text().trimmed();
    if (!detail.isEmpty()) text += QStringLiteral("详细信息：") + detail;
    return DbResult::Error(number, text);
}

}  // namespace zelvarin
