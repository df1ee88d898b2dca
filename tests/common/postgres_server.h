#pragma once

#include "common/postgres_cluster.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zelvarin::testing {

// The PostgreSQL server of a test program: the suite run's own when ctest's setup announced
// one (ZELVARIN_POSTGRES_SUITE names the file), otherwise one the program starts for itself
// and stops when it ends. Every test takes a fresh database of it.
class PostgresServer {
  public:
    // The server, found or started on first use; nullptr with the reason in *why when it
    // cannot run.
    static PostgresServer* instance(QString* why) {
        Slot& slot = TheSlot();
        if (!slot.server && slot.failure.isEmpty()) {
            auto s = std::unique_ptr<PostgresServer>(new PostgresServer);
            slot.failure = s->findOrStart();
            if (slot.failure.isEmpty()) slot.server = std::move(s);
        }
        *why = slot.failure;
        return slot.server.get();
    }
    // Drops what this program left on the server, and stops the server if it started it.
    static void shutDown() { TheSlot().server.reset(); }

    ~PostgresServer() {
        if (ownFolder_) {
            cluster_.stop();
            return;
        }
        // The suite's server lives on: what this program made on it goes.
        for (const QString& name : QStringList(databases_)) dropDatabase(name);
    }

    int port() const { return cluster_.port(); }
    QString uri(const QString& database, const QString& user = QStringLiteral("postgres")) const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
            .arg(user)
            .arg(port())
            .arg(database);
    }

    // How a test reaches the server: over TCP on loopback, or through its local socket, which
    // a test in a network namespace of its own (the lab) still reaches.
    enum class Reach { Loopback, Socket };

    // A new empty database; its URI. The name carries the process id: the programs of a
    // suite run share the server.
    QString freshDatabase(Reach reach = Reach::Loopback) {
        static int serial = 0;
        const QString name =
            QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        if (!superuser({QStringLiteral("CREATE DATABASE ") + name})) return QString();
        databases_ << name;
        if (reach == Reach::Socket)
            return QStringLiteral("postgresql://postgres@localhost:%1/%2?host=%3")
                .arg(port())
                .arg(name, cluster_.folder());
        return uri(name);
    }
    // Drops a database freshDatabase() made, given by its URI or name.
    void dropDatabase(const QString& uriOrName) {
        const QString name = uriOrName.section(u'/', -1);
        if (!databases_.removeOne(name)) return;
        // Connections a test left open go with it; a failure here is no test's fault.
        exec({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)},
             QStringLiteral("postgres"), false);
    }

    // Runs statements as the superuser on a database ("postgres" unless named).
    bool superuser(const QStringList& statements,
                   const QString& database = QStringLiteral("postgres")) const {
        return exec(statements, database, true);
    }

  private:
    PostgresServer() = default;
    struct Slot {
        std::unique_ptr<PostgresServer> server;
        QString failure;
    };
    static Slot& TheSlot() {
        static Slot slot;
        return slot;
    }

    // The statements in order until one fails, each failure a test failure when `report`.
    // Through the local socket: it works from any network namespace.
    bool exec(const QStringList& statements, const QString& database, bool report) const {
        const QString name = QStringLiteral("zelvarin-test-superuser");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(cluster_.folder());
            db.setPort(port());
            db.setDatabaseName(database);
            db.setUserName(QStringLiteral("postgres"));
            ok = db.open();
            if (report) {
                EXPECT_TRUE(ok) << db.lastError().text().toStdString();
            }
            QSqlQuery q(db);
            for (const QString& sql : statements) {
                if (!ok) break;
                ok = q.exec(sql);
                if (report) {
                    EXPECT_TRUE(ok)
                        << sql.toStdString() << ": " << q.lastError().text().toStdString();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    QString findOrStart() {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return QStringLiteral("Qt's QPSQL driver is missing (libqt6sql6-psql)");
        const QString announcement = qEnvironmentVariable("ZELVARIN_POSTGRES_SUITE");
        if (!announcement.isEmpty()) {
            cluster_ = PostgresCluster::Announced(announcement);
            if (!cluster_.running())
                return QStringLiteral("the suite's server is not announced in ") + announcement;
            return QString();
        }
        ownFolder_ = std::make_unique<QTemporaryDir>();
        if (!ownFolder_->isValid()) return QStringLiteral("no temporary folder");
        return cluster_.start(ownFolder_->path());
    }

    PostgresCluster cluster_;
    std::unique_ptr<QTemporaryDir> ownFolder_;  // only for a server of the program's own
    QStringList databases_;
};

// Cleans up while Qt is still up, after the program's last test.
class PostgresServerStop : public ::testing::Environment {
  public:
    void TearDown() override { PostgresServer::shutDown(); }
};

inline ::testing::Environment* const kStopPostgresAtTheEnd =
    ::testing::AddGlobalTestEnvironment(new PostgresServerStop);

}  // namespace zelvarin::testing
