/*
 * Defines the filing table's name and its seventeen columns in stored order, along with the filing
 * list's own field order. It creates the table and its IP and MAC indexes in an empty SQLite
 * database. It also checks an existing file without writing to it, in this order: the file must be
 * readable, start with the SQLite header, and have its filing table's column names read through a
 * temporary read-only connection. Those names must match the stored ones in order, ignoring case.
 */
#include "core/filing/filing_schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace zelvarin {

namespace {

// Wraps a name in double quotes so that the Chinese table and column names are read as SQL
// identifiers.
QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Every refusal ends by saying the file was not touched; the error number is passed through
// unchanged so callers can tell the causes apart.
DbResult NotUsable(int number, const QString& path, const QString& why) {
    return DbResult::Error(number, QStringLiteral("数据库文件“") + path +
                                       QStringLiteral("”不可用：") + why +
                                       QStringLiteral("。文件未作任何改动。"));
}

bool HasSqliteHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The 16 bytes include the string's terminating zero, as every SQLite 3 file begins. A file
    // shorter than 16 bytes reads fewer bytes and so never matches.
    static const QByteArray magic("SQLite format 3\0", 16);
    return f.read(16) == magic;
}

// Reads the filing table's column names through a connection that cannot write.
DbResult ReadColumnsReadOnly(const QString& path, QStringList* columns) {
    static std::atomic<int> serial{0};
    // Each call gets its own connection name, so concurrent checks never share or remove each
    // other's connection.
    const QString name = QStringLiteral("zelvarin-filing-check-%1").arg(serial++);
    DbResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only mode means SQLite neither creates a missing file nor writes a journal or
        // anything else into this one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            result = FromSqlError(db.lastError());
        } else {
            QSqlQuery q(db);
            // table_info gives one row per column, with the name in field 1. A missing table gives
            // no rows rather than an error, which is why the caller treats an empty list as having
            // no filing table.
            if (!q.exec(QStringLiteral("PRAGMA table_info(") + Quoted(FilingTableName()) +
                        QLatin1Char(')'))) {
                result = FromSqlError(q.lastError());
            } else {
                while (q.next()) columns->append(q.value(1).toString());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace

QString FilingTableName() {
    return QStringLiteral("备案表");
}

const QStringList& FilingColumns() {
    // Code reads and writes records by these positions, so reordering this list changes which
    // value lands in which column.
    static const QStringList columns = {QStringLiteral("ID"),
                                        QStringLiteral("IP地址"),
                                        QStringLiteral("MAC地址"),
                                        QStringLiteral("房间号"),
                                        QStringLiteral("使用部门"),
                                        QStringLiteral("责任人"),
                                        QStringLiteral("网络接口号"),
                                        QStringLiteral("计算机名"),
                                        QStringLiteral("工作组名"),
                                        QStringLiteral("操作系统"),
                                        QStringLiteral("杀毒软件名称及版本"),
                                        QStringLiteral("ARP防火墙名称及版本"),
                                        QStringLiteral("是否联网"),
                                        QStringLiteral("用途"),
                                        QStringLiteral("联系人"),
                                        QStringLiteral("电话"),
                                        QStringLiteral("备注")};
    return columns;
}

const QStringList& FilingListFields() {
    static const QStringList fields = {QStringLiteral("IP地址"),
                                       QStringLiteral("MAC地址"),
                                       QStringLiteral("使用部门"),
                                       QStringLiteral("责任人"),
                                       QStringLiteral("房间号"),
                                       QStringLiteral("网络接口号"),
                                       QStringLiteral("计算机名"),
                                       QStringLiteral("工作组名"),
                                       QStringLiteral("操作系统"),
                                       QStringLiteral("杀毒软件名称及版本"),
                                       QStringLiteral("ARP防火墙名称及版本"),
                                       QStringLiteral("是否联网"),
                                       QStringLiteral("用途"),
                                       QStringLiteral("联系人"),
                                       QStringLiteral("电话"),
                                       QStringLiteral("备注"),
                                       QStringLiteral("ID")};
    return fields;
}

const QStringList& FilingListHeaders() {
    // Gives 18 headers: "序号" for the row number, then the 17 fields of FilingListFields with ID
    // last.
    static const QStringList headers = QStringList{QStringLiteral("序号")} + FilingListFields();
    return headers;
}

DbResult CreateFilingSchema(const QSqlDatabase& db) {
    const QString table = Quoted(FilingTableName());
    // AUTOINCREMENT keeps SQLite from reusing the ID of a deleted row for a new record.
    QStringList defs{QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    // IP and MAC lookups ignore case, so a MAC filed in lower case still counts as a
    // duplicate of the same address typed in upper case; the indexes follow the columns.
    for (int i = 1; i < kFilingColumnCount; ++i)
        defs << Quoted(FilingColumns()[i]) +
                    (i <= 2 ? QStringLiteral(" TEXT COLLATE NOCASE") : QStringLiteral(" TEXT"));
    const QStringList statements = {
        QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") +
            defs.join(QStringLiteral(", ")) + QLatin1Char(')'),
        QStringLiteral("CREATE INDEX \"备案表_IP地址\" ON ") + table +
            QStringLiteral(" (\"IP地址\")"),
        QStringLiteral("CREATE INDEX \"备案表_MAC地址\" ON ") + table +
            QStringLiteral(" (\"MAC地址\")"),
    };
    QSqlQuery q(db);
    // The statements run in order because each index needs the table; the first failure returns
    // its error at once.
    for (const QString& sql : statements)
        if (!q.exec(sql)) return FromSqlError(q.lastError());
    return {};
}

DbResult CheckFilingDatabase(const QString& path) {
    // The file is opened only to learn whether it can be read; its error text goes into the
    // message.
    if (QFile f(path); !f.open(QIODevice::ReadOnly))
        return NotUsable(kDbErrUnreadable, path,
                         QStringLiteral("无法读取（") + f.errorString() + QStringLiteral("）"));
    // Checking the header first keeps a file that is not a database away from the SQLite driver
    // altogether.
    if (!HasSqliteHeader(path))
        return NotUsable(kDbErrNotADatabase, path, QStringLiteral("不是 SQLite 数据库文件"));
    QStringList columns;
    if (DbResult r = ReadColumnsReadOnly(path, &columns); !r)
        return NotUsable(r.number(), path, r.description());
    if (columns.isEmpty())
        return NotUsable(kDbErrNoFilingTable, path,
                         QStringLiteral("其中没有表“") + FilingTableName() + QStringLiteral("”"));
    // A table with the right names in other letter case passes. One with 16 or 18 columns, or the
    // right names in another order, fails.
    bool same = columns.size() == kFilingColumnCount;
    for (int i = 0; same && i < kFilingColumnCount; ++i)
        same = columns[i].compare(FilingColumns()[i], Qt::CaseInsensitive) == 0;
    if (!same)
        return NotUsable(kDbErrNoFilingTable, path,
                         QStringLiteral("表“") + FilingTableName() +
                             QStringLiteral("”的列与备案记录的十七列不符"));
    return {};
}

}  // namespace zelvarin
