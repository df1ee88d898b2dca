#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace zelvarin::testing {

// A PostgreSQL server of the test program's own: initdb into a temporary folder, listening on
// 127.0.0.1 inside the test's network namespace only, stopped when the program ends. It runs
// as `nobody` when the tests run as root (the server refuses root), as the tester otherwise.
// Every test takes a fresh database of it.
class PostgresServer {
  public:
    // The server, started on first use; nullptr with the reason in *why when it cannot run.
    static PostgresServer* instance(QString* why) {
        Slot& slot = TheSlot();
        if (!slot.server && slot.failure.isEmpty()) {
            auto s = std::unique_ptr<PostgresServer>(new PostgresServer);
            slot.failure = s->start();
            if (slot.failure.isEmpty()) slot.server = std::move(s);
        }
        *why = slot.failure;
        return slot.server.get();
    }
    // Stops the server if one was started.
    static void shutDown() { TheSlot().server.reset(); }

    ~PostgresServer() { stop(); }

    int port() const { return port_; }
    QString uri(const QString& database, const QString& user = QStringLiteral("postgres")) const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user).arg(port_).arg(database);
    }

    // A new empty database; its URI.
    QString freshDatabase() {
        static int serial = 0;
        const QString name = QStringLiteral("zt_%1").arg(++serial);
        if (!superuser({QStringLiteral("CREATE DATABASE ") + name})) return QString();
        return uri(name);
    }

    // Runs statements as the superuser on a database ("postgres" unless named).
    bool superuser(const QStringList& statements,
                   const QString& database = QStringLiteral("postgres")) const {
        const QString name = QStringLiteral("zelvarin-test-superuser");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port_);
            db.setDatabaseName(database);
            db.setUserName(QStringLiteral("postgres"));
            ok = db.open();
            EXPECT_TRUE(ok) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            for (const QString& sql : statements) {
                if (!ok) break;
                ok = q.exec(sql);
                EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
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

    static QString binDir() {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(found.begin(), found.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : found) {
            const QString bin = versions.filePath(v + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb"))) return bin;
        }
        return QString();
    }

    // Root only in name: scripts/in-netns.sh maps an ordinary tester to root in a user
    // namespace of its own, where no other user exists to drop to.
    static bool MappedRoot() {
        QFile map(QStringLiteral("/proc/self/uid_map"));
        if (!map.open(QIODevice::ReadOnly)) return false;
        const QStringList fields =
            QString::fromLatin1(map.readLine()).split(u' ', Qt::SkipEmptyParts);
        return fields.size() == 3 && fields[0] == QLatin1String("0") &&
               fields[1] != QLatin1String("0");
    }

    // Runs a server program as the server's user (PostgreSQL refuses root): nobody, or an
    // ordinary user of a nested user namespace under a mapped root; false after 60 s or a
    // failure.
    bool run(const QString& program, const QStringList& args, QString* output) const {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (::geteuid() == 0 && MappedRoot())
            p.start(QStringLiteral("unshare"),
                    QStringList{QStringLiteral("--map-user=1000"),
                                QStringLiteral("--map-group=1000"), QStringLiteral("--"), program} +
                        args);
        else if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                QStringLiteral("--"), program} +
                        args);
        else
            p.start(program, args);
        const bool finished = p.waitForFinished(60000);
        if (!finished) p.kill(), p.waitForFinished(5000);
        *output = QString::fromLocal8Bit(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString start() {
        // Never on the machine's own network: scripts/in-netns.sh marks its namespace.
        if (qgetenv("ZELVARIN_IN_NETNS") != "1")
            return QStringLiteral("not inside scripts/in-netns.sh: no server is started");
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return QStringLiteral("Qt's QPSQL driver is missing (libqt6sql6-psql)");
        const QString bin = binDir();
        if (bin.isEmpty()) return QStringLiteral("no PostgreSQL server installed (postgresql-15)");
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        if (::geteuid() == 0 && !MappedRoot()) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid,
                                   nobody->pw_gid) != 0)
                return QStringLiteral("cannot hand the server's folder to nobody");
        }
        data_ = dir_.filePath(QStringLiteral("data"));
        QString out;
        if (!run(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data_, QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                 &out))
            return QStringLiteral("initdb failed: ") + out;
        pgCtl_ = bin + QStringLiteral("/pg_ctl");
        // Test programs run side by side in one namespace: each tries ports of its own.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = 20000 + int((QCoreApplication::applicationPid() * 7 + attempt * 131) % 20000);
            const QString options = QStringLiteral(
                                        "-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                        "-c synchronous_commit=off -c full_page_writes=off "
                                        "-c max_connections=200")
                                        .arg(port_)
                                        .arg(dir_.path());
            if (run(pgCtl_,
                    {QStringLiteral("-D"), data_, QStringLiteral("-o"), options,
                     QStringLiteral("-l"), dir_.filePath(QStringLiteral("log")),
                     QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"),
                     QStringLiteral("start")},
                    &out)) {
                started_ = true;
                return QString();
            }
        }
        QFile log(dir_.filePath(QStringLiteral("log")));
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("the server did not start: ") + out +
               QString::fromLocal8Bit(log.readAll());
    }

    void stop() {
        if (!started_) return;
        started_ = false;
        QString out;
        (void)run(pgCtl_,
                  {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                   QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("20"),
                   QStringLiteral("stop")},
                  &out);
    }

    QTemporaryDir dir_;
    QString data_;
    QString pgCtl_;
    int port_ = 0;
    bool started_ = false;
};

// Stops the server while Qt is still up, after the program's last test.
class PostgresServerStop : public ::testing::Environment {
  public:
    void TearDown() override { PostgresServer::shutDown(); }
};

inline ::testing::Environment* const kStopPostgresAtTheEnd =
    ::testing::AddGlobalTestEnvironment(new PostgresServerStop);

}  // namespace zelvarin::testing
