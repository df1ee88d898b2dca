#pragma once

#include "core/filing/filing_engine.h"

#include <QString>

#include <memory>

namespace zelvarin {

// The engine for a database as the user names it (--db, the connection dialog): a
// postgresql:// URI reaches the server, a path the SQLite file read-only. A URI that cannot be
// used gives an engine whose every open fails with the reason.
std::unique_ptr<FilingEngine> FilingReaderFor(const QString& location);

// What the user is told before the connection is made (a server reached without checking its
// certificate); empty when there is nothing to say.
QString ConnectionWarning(const QString& location);

// The program's own database wherever DatabasePath() points: the SQLite file (created when
// missing), or the server when it names a URI.
class ProgramFilingEngine : public FilingEngine {
  public:
    ProgramFilingEngine();
    ~ProgramFilingEngine() override;
    DbResult open(DbAccess access) override;
    QSqlDatabase connection() const override;
    void close() override;
    DbResult checkWritable() const override;
    SqlDialect dialect() const override;

  private:
    FilingEngine& current() const;

    std::unique_ptr<FilingEngine> sqlite_;
    mutable std::unique_ptr<FilingEngine> server_;
    mutable QString serverLocation_;
};

}  // namespace zelvarin
