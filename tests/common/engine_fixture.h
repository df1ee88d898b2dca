#pragma once

#include "common/postgres_server.h"
#include "core/filing/database.h"
#include "core/filing/db_location.h"
#include "core/filing/filing_store.h"
#include "core/filing/postgres_engine.h"
#include "core/memory/register_setup.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin::testing {

// The two engines under the register; tables of cases run on both.
enum class Engine { Sqlite, Postgres };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// A connection of the test's own to a register on either engine, beside the program's, for
// looking at what the program stored or holding the register the way another program would.
class RegisterConnection {
  public:
    explicit RegisterConnection(const QString& location)
        : name_(NewConnectionName(QStringLiteral("test-own"))) {
        if (IsPostgresUri(location)) {
            QString error;
            const auto target = ParsePostgresUri(location, &error);
            EXPECT_TRUE(target && OpenPostgresConnection(*target, name_).ok()) << qPrintable(error);
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            db.setDatabaseName(location);
            // Busy is an answer here, not something to wait out.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            EXPECT_TRUE(db.open()) << qPrintable(location);
        }
    }
    ~RegisterConnection() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    RegisterConnection(const RegisterConnection&) = delete;
    RegisterConnection& operator=(const RegisterConnection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  private:
    QString name_;
};

// A fresh, initialised register for one test: an ipmac.mdb in a temporary folder, or a new
// database on the suite's PostgreSQL server. The program's store points at it.
class EngineTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            ASSERT_TRUE(dir_.isValid());
            location_ = dir_.filePath(QStringLiteral("ipmac.mdb"));
        } else {
            QString why;
            server_ = PostgresServer::instance(&why);
            ASSERT_TRUE(server_) << why.toStdString();
            location_ = server_->freshDatabase();
            ASSERT_FALSE(location_.isEmpty());
        }
        QString said;
        const DbResult r = InitRegister(location_, &said);
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
        SetDatabaseFile(location_);
    }
    void TearDown() override {
        CloseDB();
        SetDatabaseFile(QString());
        if (server_) server_->dropDatabase(location_);
    }

    bool onPostgres() const { return GetParam() == Engine::Postgres; }
    const QString& location() const { return location_; }
    FilingStore& store() { return ProgramFilingStore(); }

    // Deletes every filed record: the next case of a table starts on an empty filing table
    // (new records still come after the deleted ones in ID order).
    void clearFilingTable() {
        QVector<FilingRecord> all;
        ASSERT_TRUE(store().addresses(all).ok());
        QStringList ids;
        for (const FilingRecord& r : all) ids << r.id();
        const DbResult r = store().remove(ids);
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
    }

    // Files a record with this IP and MAC; its ID.
    QString addRecord(const QString& ip, const QString& mac) {
        FilingRecord record;
        record.values[1] = ip;
        record.values[2] = mac;
        const DbResult r = store().add(record);
        EXPECT_TRUE(r.ok()) << r.description().toStdString();
        return record.id();
    }

    PostgresServer* server_ = nullptr;
    QTemporaryDir dir_;
    QString location_;
};

// A test with the suite's PostgreSQL server and a temporary folder, for registers on both
// engines at once (copies between them).
class ServerAndFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        server_ = PostgresServer::instance(&why);
        ASSERT_TRUE(server_) << why.toStdString();
        ASSERT_TRUE(dir_.isValid());
    }
    QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    PostgresServer* server_ = nullptr;
    QTemporaryDir dir_;
};

#define ZELVARIN_ON_BOTH_ENGINES(Suite)                                                \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                           \
                             ::testing::Values(::zelvarin::testing::Engine::Sqlite,    \
                                               ::zelvarin::testing::Engine::Postgres), \
                             ::zelvarin::testing::EngineName)

}  // namespace zelvarin::testing
