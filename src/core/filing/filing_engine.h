#pragma once

#include "core/filing/database.h"
#include "core/filing/db_result.h"
#include "core/filing/sql_dialect.h"

#include <QSqlDatabase>
#include <QString>

namespace zelvarin {

// Where the filing store finds the register: it opens a connection for one action of the
// store and closes it again; nothing is held between actions. The store speaks the SQL; an
// engine only knows how to reach its database and whether that may be changed.
class FilingEngine {
  public:
    virtual ~FilingEngine() = default;
    // Opens the connection of one action. DbAccess::Write is refused where the database can
    // only be read.
    virtual DbResult open(DbAccess access) = 0;
    // The connection opened by open(): an invalid, closed handle outside open()..close().
    virtual QSqlDatabase connection() const = 0;
    virtual void close() = 0;
    // Whether a change may be made now, without opening (or creating) anything: for commands
    // that check before they ask the user anything.
    virtual DbResult checkWritable() const = 0;
    virtual SqlDialect dialect() const { return SqlDialect::Sqlite; }
};

// The program's own SQLite database: the database module's file (ipmac.mdb in the database
// folder, or the file it was pointed at), created with an empty filing table when missing,
// its state decided afresh at every open.
class SqliteFilingEngine : public FilingEngine {
  public:
    DbResult open(DbAccess access) override;
    QSqlDatabase connection() const override;
    void close() override;
    DbResult checkWritable() const override;
};

// An existing SQLite filing database read by a shell command: opened read-only, never
// created or changed; a missing file is an error.
class SqliteFileReader : public FilingEngine {
  public:
    explicit SqliteFileReader(const QString& path);
    ~SqliteFileReader() override;
    DbResult open(DbAccess access) override;
    QSqlDatabase connection() const override;
    void close() override;
    DbResult checkWritable() const override;

  private:
    QString path_;
    QString connectionName_;
};

}  // namespace zelvarin
