#pragma once

#include "core/filing/db_result.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace zelvarin {

// The statement helpers the stores of the memory tables write with: every value bound, never
// spliced into the SQL.

DbResult Failed(const QSqlQuery& q);
DbResult Prepare(QSqlQuery& q, const QString& sql);
// Runs a prepared statement with its values bound in order.
DbResult Run(QSqlQuery& q, const QVariantList& values);
DbResult Once(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
              qint64* affected = nullptr);
// Runs an INSERT into a table with an "id" row number; `id` is the number the row got.
DbResult InsertOne(const QSqlDatabase& db, const QString& insert, const QVariantList& values,
                   qint64& id);

// Runs "head marks, marks, ... tail" over the rows a few hundred at a time, `leading` and then
// the values of each row bound in order, and hands every statement's result rows to `each`.
// Far fewer round trips to a server than a statement per row.
DbResult InChunks(const QSqlDatabase& db, const QString& head, const QString& marks,
                  const QString& tail, const QVector<QVariantList>& rows,
                  const std::function<void(QSqlQuery&)>& each = {},
                  const QVariantList& leading = {});

// A transaction that rolls back unless committed. It takes SQLite's write lock at once: a
// deferred one that read first could not get it later while another recorder writes.
class Transaction {
  public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    DbResult begun() const;
    DbResult commit();

  private:
    QSqlDatabase db_;
    QSqlQuery q_;
    bool begun_ = false;
    bool done_ = false;
};

// Times are kept as seconds since the epoch.
QDateTime FromSeconds(const QVariant& v);
QVariant Seconds(const QDateTime& at);

// A MAC as the memory keeps it.
QString Upper(const QString& mac);
// One host's address pair as a single key.
QString PairKey(const QString& ip, const QString& mac);
// The filing table's name, quoted for SQL text.
QString FilingTable();

}  // namespace zelvarin
