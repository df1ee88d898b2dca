#pragma once

#include "common/postgres_server.h"
#include "core/filing/database.h"
#include "core/filing/filing_store.h"
#include "core/memory/register_setup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin::testing {

// The two engines under the register; tables of cases run on both.
enum class Engine { Sqlite, Postgres };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// A fresh, initialised register for one test: an ipmac.mdb in a temporary folder, or a new
// database on the test program's own PostgreSQL server. The program's store points at it.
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
    }

    const QString& location() const { return location_; }
    FilingStore& store() { return ProgramFilingStore(); }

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

#define ZELVARIN_ON_BOTH_ENGINES(Suite)                                                \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                           \
                             ::testing::Values(::zelvarin::testing::Engine::Sqlite,    \
                                               ::zelvarin::testing::Engine::Postgres), \
                             ::zelvarin::testing::EngineName)

}  // namespace zelvarin::testing
