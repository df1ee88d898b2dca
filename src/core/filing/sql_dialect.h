#pragma once

#include <QString>

class QSqlDatabase;
class QSqlQuery;

namespace zelvarin {

// The two engines under the register speak nearly the same SQL; what differs is said here
// once, so that the filing store, the memory tables and what comes after them run on both.
enum class SqlDialect { Sqlite, Postgres };

SqlDialect DialectOf(const QSqlDatabase& db);

// "column = ?" ignoring the case of ASCII letters, as the address lookups compare.
QString EqualsIgnoringCase(SqlDialect dialect, const QString& quotedColumn);
// The statement that opens a transaction about to write: SQLite takes its write lock at once
// so that another writer makes the batch wait rather than fail half-way.
QString BeginWriting(SqlDialect dialect);
// A table definition written for SQLite ("id INTEGER PRIMARY KEY", INTEGER columns), as the
// engine needs it: PostgreSQL numbers rows through an identity column and keeps 64-bit times.
QString TableDefinition(SqlDialect dialect, const QString& sqliteDefinition);
// " LIMIT n", or nothing for no limit (the engines disagree on how to say "all").
QString LimitClause(int limit);
// An INSERT into a table with an "id" row number, written so that InsertedId() can read the
// number the row got (PostgreSQL has no last-insert-id of its own: RETURNING gives it).
QString InsertGivingId(SqlDialect dialect, const QString& insert);
qint64 InsertedId(SqlDialect dialect, QSqlQuery& q);

// A list of texts of any length bound as one value: TextsOfBoundList() is a subquery giving
// them one row each, to bind BoundList(texts) for.
QString TextsOfBoundList(SqlDialect dialect);
QString BoundList(const QStringList& texts);

// A table or column name as SQL text on either engine: between double quotes, a double quote
// inside it doubled, so that any name stays one name.
QString QuotedName(const QString& name);

// Names of the tables a database holds that would collide with ours.
bool HasTable(const QSqlDatabase& db, const QString& name);

}  // namespace zelvarin
