#pragma once

#include "core/filing/db_location.h"
#include "core/filing/filing_engine.h"

#include <QString>

namespace zelvarin {

// Opens a QPSQL connection called connectionName on the target. On failure the connection is
// removed again; on success the caller closes and removes it.
DbResult OpenPostgresConnection(const PostgresTarget& target, const QString& connectionName);

// A fresh connection name for a connection of one's own (connections are per thread).
QString NewConnectionName(const QString& prefix);

// The shared register on a PostgreSQL server. Like the SQLite file, a connection is opened for
// each action of the store; what a login may change is the server's business (its roles), and
// a refusal comes back as kDbErrNoPermission.
class PostgresFilingEngine : public FilingEngine {
  public:
    explicit PostgresFilingEngine(PostgresTarget target);
    ~PostgresFilingEngine() override;
    DbResult open(DbAccess access) override;
    QSqlDatabase connection() const override;
    void close() override;
    DbResult checkWritable() const override;
    SqlDialect dialect() const override { return SqlDialect::Postgres; }

    const PostgresTarget& target() const { return target_; }

  private:
    PostgresTarget target_;
    QString connectionName_;
    bool schemaChecked_ = false;
    bool open_ = false;
};

// Whether db holds the filing table with its seventeen columns in stored order.
DbResult CheckPostgresFilingTable(const QSqlDatabase& db, const QString& displayName);

}  // namespace zelvarin
