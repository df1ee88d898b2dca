#pragma once

#include "core/filing/db_result.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlDatabase;

namespace zelvarin {

// A query with its values: placeholders ("?") in the text, the values bound in order, never
// spliced in. table names the table that AddNew, Update and Delete write (key column "ID").
struct SqlQuery {
    QString text;
    QVariantList values;
    QString table;
};

// A fully fetched result with a current row, in the manner every database action uses: open,
// walk with Eof/MoveNext, read fields by name or position, add, change or delete a row.
// RecordCount is exact right after Open. Null fields read as empty text.
class Recordset {
  public:
    // Closes any earlier result, runs the query on the connection and fetches every row.
    DbResult Open(const SqlQuery& query, const QSqlDatabase& connection);
    void Close();
    bool IsOpen() const { return open_; }

    bool Eof() const { return !open_ || pos_ >= rows_.size(); }
    // Moving drops a change not yet written by Update.
    void MoveFirst();
    void MoveNext();
    int RecordCount() const { return open_ ? int(rows_.size()) : 0; }

    int FieldCount() const { return int(names_.size()); }
    QString FieldName(int position) const { return names_.value(position); }
    // Position of a field by name, case-insensitive; -1 when there is none.
    int FieldIndex(const QString& name) const;
    // Field of the current row (or of the row being added or changed) as text.
    QString Value(int position) const;
    QString Value(const QString& name) const { return Value(FieldIndex(name)); }
    // The same field as stored: a number stays a number, a null stays null.
    QVariant StoredValue(int position) const;

    // Starts a new row; its fields are null until set.
    void AddNew();
    DbResult SetValue(int position, const QString& text);
    DbResult SetValue(const QString& name, const QString& text);
    // Writes the new or changed row. After an added row, its "ID" is readable here: the one
    // the table gave it, or, where the table does not assign IDs itself and none was set,
    // one more than the highest ID in the table.
    DbResult Update();
    // Deletes the current row from the table and from this result. Update and Delete change
    // exactly the row with the current row's ID, or nothing (kDbErrDuplicateKey when the
    // table holds several rows with that ID).
    DbResult Delete();

  private:
    const QVariantList* CurrentFields() const;
    DbResult Exec(const QString& sql, const QVariantList& values, qint64* affected,
                  QVariant* insertId) const;
    DbResult ExecOnOneRow(const QString& sql, const QVariantList& values) const;
    DbResult Insert();
    DbResult FirstValue(const QString& sql, const QVariantList& values, QVariant* value) const;
    DbResult Change();
    DbResult TableAssignsKey(bool* assigns);

    bool open_ = false;
    QString connection_;
    QString table_;
    QStringList names_;
    QHash<QString, int> index_;  // case-folded name -> position
    QVector<QVariantList> rows_;
    qsizetype pos_ = 0;
    int keyIndex_ = -1;
    int keyAssigned_ = -1;  // whether the table assigns the key itself: -1 not yet known

    enum class Edit { None, Adding, Changing };
    Edit edit_ = Edit::None;
    QVariantList buffer_;
    QVector<bool> changed_;
};

}  // namespace zelvarin
