/*
 * Recordset reads a whole query result into memory, so callers can walk, edit, insert and delete
 * its rows, and writes each change back through the ID column. Open() stores the connection's
 * name, the table and the ID's position. Later writes look the connection up again by that name,
 * so it must stay open and registered in between. Edits go into buffer_: SetValue() or AddNew()
 * starts an edit, and Update() writes only the changed fields as one INSERT or UPDATE. Moving
 * discards an unsaved edit. A change to an existing row must reach exactly one row, or it is
 * undone.
 */
#include "core/filing/recordset.h"

#include "core/filing/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zelvarin {

namespace {

DbResult NotOpen() {
    return DbResult::Error(kDbErrNotOpen, QStringLiteral("记录集或数据库连接未打开"));
}

DbResult NoCurrentRecord() {
    return DbResult::Error(kDbErrNoCurrentRecord,
                           QStringLiteral("当前记录不存在（已到记录集末尾或已被删除）"));
}

}  // namespace

DbResult Recordset::Open(const SqlQuery& query, const QSqlDatabase& connection) {
    // Any earlier result and pending edit are discarded, even when this open then fails.
    Close();
    if (!connection.isOpen()) return NotOpen();
    QSqlQuery q(connection);
    // The rows are copied once below, so the query never needs to scroll back.
    q.setForwardOnly(true);
    if (!q.prepare(query.text)) return FromSqlError(q.lastError());
    for (const QVariant& v : query.values) q.addBindValue(v);
    if (!q.exec()) return FromSqlError(q.lastError());

    const QSqlRecord record = q.record();
    const int n = record.count();
    for (int i = 0; i < n; ++i) {
        names_ << record.fieldName(i);
        // Names are looked up case-insensitively: with "ID" first, FieldIndex("id") gives 0. Where
        // two names fold alike, the later column's position wins.
        index_.insert(names_.last().toCaseFolded(), i);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << q.value(i);
        rows_ << std::move(row);
    }
    // A failure while fetching undoes the whole open, so no half-read result is kept.
    if (q.lastError().isValid()) {
        const DbResult r = FromSqlError(q.lastError());
        Close();
        return r;
    }
    connection_ = connection.connectionName();
    table_ = query.table;
    // -1 when the query has no ID column; Update() and Delete() then refuse.
    keyIndex_ = FieldIndex(QStringLiteral("ID"));
    open_ = true;
    return {};
}

void Recordset::Close() {
    open_ = false;
    connection_.clear();
    table_.clear();
    names_.clear();
    index_.clear();
    rows_.clear();
    pos_ = 0;
    keyIndex_ = -1;
    // -1 means the table has not been asked yet; TableAssignsKey() caches 0 or 1 until the next
    // Close().
    keyAssigned_ = -1;
    edit_ = Edit::None;
    buffer_.clear();
    changed_.clear();
}

void Recordset::MoveFirst() {
    // Moving drops any unsaved edit without writing it.
    edit_ = Edit::None;
    pos_ = 0;
}

void Recordset::MoveNext() {
    edit_ = Edit::None;
    // pos_ never passes rows_.size(), one past the last row.
    if (pos_ < rows_.size()) ++pos_;
}

int Recordset::FieldIndex(const QString& name) const {
    return index_.value(name.toCaseFolded(), -1);
}

const QVariantList* Recordset::CurrentFields() const {
    // During an edit, Value() and StoredValue() read the buffer, so a pending change shows before
    // it is saved.
    if (edit_ != Edit::None) return &buffer_;
    if (Eof()) return nullptr;
    return &rows_[pos_];
}

QString Recordset::Value(int position) const {
    const QVariantList* fields = CurrentFields();
    if (!fields || position < 0 || position >= fields->size()) return QString();
    const QVariant& v = (*fields)[position];
    // NULL and an out-of-range position both read as an empty string; StoredValue() keeps them
    // apart.
    return v.isNull() ? QString() : v.toString();
}

QVariant Recordset::StoredValue(int position) const {
    const QVariantList* fields = CurrentFields();
    if (!fields || position < 0 || position >= fields->size()) return QVariant();
    return (*fields)[position];
}

void Recordset::AddNew() {
    if (!open_) return;
    edit_ = Edit::Adding;
    // A new row starts with every field null and none marked as changed, so only fields set
    // afterwards are written.
    buffer_ = QVariantList(names_.size());
    changed_ = QVector<bool>(names_.size(), false);
}

DbResult Recordset::SetValue(int position, const QString& text) {
    if (!open_) return NotOpen();
    if (position < 0 || position >= names_.size())
        return DbResult::Error(kDbErrGeneric,
                               QStringLiteral("字段序号 %1 不在记录集中").arg(position));
    // The first SetValue() on a current row copies that row into the buffer; later calls change
    // only the copy.
    if (edit_ == Edit::None) {
        if (Eof()) return NoCurrentRecord();
        edit_ = Edit::Changing;
        buffer_ = rows_[pos_];
        changed_ = QVector<bool>(names_.size(), false);
    }
    buffer_[position] = text;
    changed_[position] = true;
    return {};
}

DbResult Recordset::SetValue(const QString& name, const QString& text) {
    const int position = FieldIndex(name);
    // On a closed recordset -1 is passed on, so the caller gets the not-open error rather than an
    // unknown-field one.
    if (open_ && position < 0)
        return DbResult::Error(kDbErrGeneric, QStringLiteral("记录集中没有字段“%1”").arg(name));
    return SetValue(position, text);
}

DbResult Recordset::Exec(const QString& sql, const QVariantList& values, qint64* affected,
                         QVariant* insertId) const {
    // Looked up by name without opening it: if the connection was closed or removed since Open(),
    // every write reports not-open.
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isOpen()) return NotOpen();
    QSqlQuery q(db);
    if (!q.prepare(sql)) return FromSqlError(q.lastError());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) return FromSqlError(q.lastError());
    if (affected) *affected = q.numRowsAffected();
    if (insertId) *insertId = q.lastInsertId();
    return {};
}

// Only a column declared exactly INTEGER PRIMARY KEY is SQLite's row number, filled in on
// insert; a table from another tool may have "ID INTEGER" or "ID INT PRIMARY KEY", which stay
// NULL unless given a value.
DbResult Recordset::TableAssignsKey(bool* assigns) {
    if (keyAssigned_ < 0) {
        const QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (!db.isOpen()) return NotOpen();
        // A server's filing table is always the one db init made, with an identity column.
        if (DialectOf(db) == SqlDialect::Postgres) {
            *assigns = true;
            return {};
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuotedName(table_))))
            return FromSqlError(q.lastError());
        bool rowNumber = false;
        int keyColumns = 0;
        while (q.next()) {
            const bool key = q.value(5).toInt() > 0;
            keyColumns += key;
            if (key && q.value(1).toString().compare(names_[keyIndex_], Qt::CaseInsensitive) == 0)
                rowNumber = q.value(2).toString().compare(QLatin1String("INTEGER"),
                                                          Qt::CaseInsensitive) == 0;
        }
        // A composite key rules out row numbering even for an INTEGER ID: with two key columns the
        // cache becomes 0.
        keyAssigned_ = rowNumber && keyColumns == 1;
    }
    *assigns = keyAssigned_ == 1;
    return {};
}

DbResult Recordset::Insert() {
    bool tableAssigns = true;
    if (DbResult r = TableAssignsKey(&tableAssigns); !r) return r;
    QStringList columns, marks;
    QVariantList values;
    // The ID is numbered here only when the table will not assign it and the caller set none; an
    // ID the caller set is always written as given. If the largest ID is 41 the new row gets 42,
    // and an empty table gives 1 through ifnull.
    const bool numberHere = !tableAssigns && !changed_[keyIndex_];
    if (numberHere) {
        // Part of the insert statement itself, so no other writer can take the same number.
        columns << QuotedName(names_[keyIndex_]);
        marks << QStringLiteral("(SELECT ifnull(max(%1), 0) + 1 FROM %2)")
                     .arg(QuotedName(names_[keyIndex_]), QuotedName(table_));
    }
    for (int i = 0; i < names_.size(); ++i) {
        if (!changed_[i]) continue;
        columns << QuotedName(names_[i]);
        marks << QStringLiteral("?");
        values << buffer_[i];
    }
    // With no changed field and no ID to number, the row takes the table's defaults.
    const QString sql =
        columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuotedName(table_))
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QuotedName(table_), columns.join(QLatin1Char(',')),
                                     marks.join(QLatin1Char(',')));
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QVariant id;
    if (DialectOf(db) == SqlDialect::Postgres) {
        // PostgreSQL has no row numbers: the statement itself gives the ID back.
        const QString returning = QStringLiteral(" RETURNING ") + QuotedName(names_[keyIndex_]);
        if (DbResult r = FirstValue(sql + returning, values, &id); !r) return r;
    } else {
        QVariant rowNumber;
        // Here lastInsertId is SQLite's row number, which can differ from the ID when ID is a
        // separate column.
        if (DbResult r = Exec(sql, values, nullptr, &rowNumber); !r) return r;
        // The ID the record really has, read back through its row number.
        if (DbResult r = FirstValue(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                        .arg(QuotedName(names_[keyIndex_]), QuotedName(table_)),
                                    {rowNumber}, &id);
            !r)
            return r;
    }
    // The cached row now holds the ID the database stored, and it becomes the current row so the
    // caller can read that ID.
    buffer_[keyIndex_] = id;
    rows_ << buffer_;
    pos_ = rows_.size() - 1;
    return {};
}

// The first value of the first row a statement gives.
DbResult Recordset::FirstValue(const QString& sql, const QVariantList& values,
                               QVariant* value) const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(sql)) return FromSqlError(q.lastError());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) return FromSqlError(q.lastError());
    // A statement that yields no row reports no current record, for example when the inserted row
    // cannot be found again by its row number.
    if (!q.next()) return NoCurrentRecord();
    *value = q.value(0);
    return {};
}

DbResult Recordset::Change() {
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < names_.size(); ++i) {
        if (!changed_[i]) continue;
        sets << QuotedName(names_[i]) + QStringLiteral("=?");
        values << buffer_[i];
    }
    // No changed field means no statement at all, and success.
    if (sets.isEmpty()) return {};
    // The row is matched by the ID it had when read, so the ID itself may be among the changed
    // fields; this value fills the WHERE mark last.
    values << rows_[pos_][keyIndex_];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"ID\"=?")
                            .arg(QuotedName(table_), sets.join(QLatin1Char(',')));
    if (DbResult r = ExecOnOneRow(sql, values); !r) return r;
    // The cached row is replaced only after the database has accepted the change.
    rows_[pos_] = buffer_;
    return {};
}

// Runs a change that must reach exactly the current row, inside a savepoint (a transaction of
// its own outside one): kept only when it did. A table from another tool may hold two rows
// with the same ID; none of them is changed then.
DbResult Recordset::ExecOnOneRow(const QString& sql, const QVariantList& values) const {
    // A server's table keys on ID, and a savepoint there needs a transaction around it.
    if (DialectOf(QSqlDatabase::database(connection_, false)) == SqlDialect::Postgres) {
        qint64 affected = 0;
        if (DbResult r = Exec(sql, values, &affected, nullptr); !r) return r;
        // Zero rows means the row was removed after it was read.
        return affected == 0 ? NoCurrentRecord() : DbResult();
    }
    const QString savepoint = QStringLiteral("zelvarin_one_row");
    // The savepoint is released in every case, after a rollback to it when the change fails, so
    // the enclosing transaction, or autocommit, sees the whole change or none of it.
    if (DbResult r = Exec(QStringLiteral("SAVEPOINT ") + savepoint, {}, nullptr, nullptr); !r)
        return r;
    qint64 affected = 0;
    DbResult r = Exec(sql, values, &affected, nullptr);
    // Someone else removed the row since it was read: the change went nowhere.
    if (r && affected == 0) r = NoCurrentRecord();
    // For example, two rows with ID 7 give affected 2, and both keep their old values once the
    // change is rolled back.
    if (r && affected > 1)
        r = DbResult::Error(kDbErrDuplicateKey,
                            QStringLiteral("表“%1”中有%2条记录的ID为%3，未作改动")
                                .arg(table_)
                                .arg(affected)
                                .arg(rows_[pos_][keyIndex_].toString()));
    if (!r) (void)Exec(QStringLiteral("ROLLBACK TO ") + savepoint, {}, nullptr, nullptr);
    // A failed release is reported only when the change itself succeeded; otherwise the change's
    // error is returned.
    if (DbResult released = Exec(QStringLiteral("RELEASE ") + savepoint, {}, nullptr, nullptr);
        r && !released)
        return released;
    return r;
}

DbResult Recordset::Update() {
    if (!open_) return NotOpen();
    if (edit_ == Edit::None) return {};
    if (table_.isEmpty() || keyIndex_ < 0)
        return DbResult::Error(kDbErrGeneric, QStringLiteral("此记录集不可更新"));
    const DbResult r = edit_ == Edit::Adding ? Insert() : Change();
    // After a failed write the edit and its buffer stay, so the caller can correct a value and
    // call Update() again.
    if (r) {
        edit_ = Edit::None;
        buffer_.clear();
        changed_.clear();
    }
    return r;
}

DbResult Recordset::Delete() {
    if (!open_) return NotOpen();
    // A pending edit is dropped first, so the row deleted is the stored one at pos_.
    edit_ = Edit::None;
    if (Eof()) return NoCurrentRecord();
    if (table_.isEmpty() || keyIndex_ < 0)
        return DbResult::Error(kDbErrGeneric, QStringLiteral("此记录集不可更新"));
    if (DbResult r =
            ExecOnOneRow(QStringLiteral("DELETE FROM %1 WHERE \"ID\"=?").arg(QuotedName(table_)),
                         {rows_[pos_][keyIndex_]});
        !r)
        return r;
    // Afterwards pos_ points at the following row, or at the end when the last row was removed.
    rows_.removeAt(pos_);
    return {};
}

}  // namespace zelvarin
