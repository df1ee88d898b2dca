/*
 * Chooses the engine behind a database location. A PostgreSQL URI becomes a server engine, or an
 * engine that returns the parse error when the URI cannot be parsed; any other text is opened as a
 * SQLite file. ProgramFilingEngine passes each FilingEngine call on to current(). current() reads
 * DatabasePath() again on every call, so a changed location takes effect at the next action. The
 * SQLite engine lives as long as the object, while the server engine is built on first need and
 * rebuilt when the URI changes.
 */
#include "core/filing/located_engine.h"

#include "core/filing/database.h"
#include "core/filing/db_location.h"
#include "core/filing/postgres_engine.h"

namespace zelvarin {

namespace {

// A database that cannot be reached as named: every action gets the reason.
class RefusedEngine : public FilingEngine {
  public:
    explicit RefusedEngine(DbResult why) : why_(std::move(why)) {}
    DbResult open(DbAccess) override { return why_; }
    // A default handle, never registered with Qt: a refused location has no connection to hand
    // out.
    QSqlDatabase connection() const override { return QSqlDatabase(); }
    void close() override {}
    DbResult checkWritable() const override { return why_; }

  private:
    DbResult why_;
};

std::unique_ptr<FilingEngine> ServerEngine(const QString& uri) {
    QString error;
    const auto target = ParsePostgresUri(uri, &error);
    // The parser's error text travels in the refusal, so every open and writability check tells
    // the user why.
    if (!target) return std::make_unique<RefusedEngine>(DbResult::Error(kDbErrConnection, error));
    return std::make_unique<PostgresFilingEngine>(*target);
}

}  // namespace

std::unique_ptr<FilingEngine> FilingReaderFor(const QString& location) {
    if (IsPostgresUri(location)) return ServerEngine(location);
    return std::make_unique<SqliteFileReader>(location);
}

QString ConnectionWarning(const QString& location) {
    // A path has nothing to warn about. An unparsable URI also gives no warning here, since
    // opening its engine reports the error.
    if (!IsPostgresUri(location)) return QString();
    QString error;
    const auto target = ParsePostgresUri(location, &error);
    return target ? target->warning : QString();
}

ProgramFilingEngine::ProgramFilingEngine() : sqlite_(std::make_unique<SqliteFilingEngine>()) {}

ProgramFilingEngine::~ProgramFilingEngine() = default;

FilingEngine& ProgramFilingEngine::current() const {
    const QString location = DatabasePath();
    if (!IsPostgresUri(location)) return *sqlite_;
    // Both members are mutable because this const method may rebuild them. The old engine is
    // closed before it is replaced, so it gives up its connection.
    if (!server_ || serverLocation_ != location) {
        if (server_) server_->close();
        server_ = ServerEngine(location);
        serverLocation_ = location;
    }
    return *server_;
}

DbResult ProgramFilingEngine::open(DbAccess access) {
    return current().open(access);
}

QSqlDatabase ProgramFilingEngine::connection() const {
    return current().connection();
}

void ProgramFilingEngine::close() {
    current().close();
}

DbResult ProgramFilingEngine::checkWritable() const {
    return current().checkWritable();
}

SqlDialect ProgramFilingEngine::dialect() const {
    return current().dialect();
}

}  // namespace zelvarin
