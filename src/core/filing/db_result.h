#pragma once

#include <QString>

class QSqlError;

namespace zelvarin {

// Outcome of a database step: success, or an error with the number and description that
// the "运行错误" box shows.
class [[nodiscard]] DbResult {
  public:
    DbResult() = default;
    static DbResult Error(int number, const QString& description) {
        DbResult r;
        r.ok_ = false;
        r.number_ = number;
        r.description_ = description;
        return r;
    }

    explicit operator bool() const { return ok_; }
    bool ok() const { return ok_; }
    int number() const { return number_; }
    const QString& description() const { return description_; }

  private:
    bool ok_ = true;
    int number_ = 0;
    QString description_;
};

// Numbers of the failures that Zelvarin detects itself; SQLite's own result codes are
// passed on as they come and stay below 1000.
enum DbErrorNumber {
    kDbErrGeneric = 1,              // a failure that carried no number
    kDbErrNotOpen = 9001,           // operation on a closed connection or recordset
    kDbErrNoCurrentRecord = 9002,   // at EOF, or the current record is gone
    kDbErrNotADatabase = 9003,      // the file is not an SQLite database
    kDbErrNoFilingTable = 9004,     // an SQLite file without a usable filing table
    kDbErrNoDatabaseFile = 9005,    // a database file that must exist does not
    kDbErrReadOnly = 9006,          // a change refused: the database can only be read
    kDbErrUnreadable = 9007,        // the database file cannot be read
    kDbErrDuplicateKey = 9008,      // several rows share the ID of the row to change or delete
    kDbErrNoPermission = 9009,      // the server's role for this login may not do this
    kDbErrChangedElsewhere = 9010,  // the record changed since it was loaded
    kDbErrConnection = 9011,        // the server cannot be reached or the connection was lost
    kDbErrConflict = 9012,          // a deadlock or serialization failure: worth one more try
    kDbErrServer = 9013,            // any other failure the server reported
    kDbErrNotInitialised = 9014,    // a server database without our tables
};

// The error of a Qt SQL step, numbered by SQLite's result code where it gives one; a
// PostgreSQL error (a five-character SQLSTATE) gets one of the numbers above by its class.
DbResult FromSqlError(const QSqlError& error);

}  // namespace zelvarin
