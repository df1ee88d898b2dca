#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace zelvarin::testing {

// A PostgreSQL cluster for the tests: initdb into a folder, a server listening on 127.0.0.1
// inside the test's network namespace only, stopped on request. It runs as `nobody` when the
// tests run as root (the server refuses root), as the tester otherwise. Either one test
// program starts it for itself, or the suite's setup starts it and announces it in a file
// that every test program of the run reads (one cluster per suite run).
class PostgresCluster {
  public:
    // initdb and start in `folder` (an empty folder of the caller's); the reason on failure.
    QString start(const QString& folder) {
        // Never on the machine's own network: scripts/in-netns.sh marks its namespace.
        if (qgetenv("ZELVARIN_IN_NETNS") != "1")
            return QStringLiteral("not inside scripts/in-netns.sh: no server is started");
        const QString bin = BinDir();
        if (bin.isEmpty()) return QStringLiteral("no PostgreSQL server installed (postgresql-15)");
        folder_ = folder;
        if (::geteuid() == 0 && !MappedRoot()) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(QFile::encodeName(folder_).constData(), nobody->pw_uid,
                                   nobody->pw_gid) != 0)
                return QStringLiteral("cannot hand the server's folder to nobody");
        }
        QString out;
        if (!run(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                 &out))
            return QStringLiteral("initdb failed: ") + out;
        pgCtl_ = bin + QStringLiteral("/pg_ctl");
        // Test programs that start their own run side by side in one namespace: each tries
        // ports of its own.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = 20000 + int((QCoreApplication::applicationPid() * 7 + attempt * 131) % 20000);
            // Room for the connections of every test program that runs at once (ctest -j),
            // each with its own and those of the programs it starts.
            const QString options = QStringLiteral(
                                        "-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                        "-c synchronous_commit=off -c full_page_writes=off "
                                        "-c max_connections=300")
                                        .arg(port_)
                                        .arg(folder_);
            if (run(pgCtl_,
                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-o"), options,
                     QStringLiteral("-l"), logFile(), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("30"), QStringLiteral("start")},
                    &out))
                return QString();
        }
        QFile log(logFile());
        log.open(QIODevice::ReadOnly);
        port_ = 0;
        return QStringLiteral("the server did not start: ") + out +
               QString::fromLocal8Bit(log.readAll());
    }

    // Stops the server at once; harmless when it is not running.
    void stop() {
        if (port_ == 0) return;
        port_ = 0;
        QString out;
        (void)run(pgCtl_,
                  {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                   QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-t"),
                   QStringLiteral("20"), QStringLiteral("stop")},
                  &out);
    }

    bool running() const { return port_ != 0; }
    int port() const { return port_; }
    const QString& folder() const { return folder_; }

    // Announces the running server in `file` for the test programs of the suite run.
    bool announce(const QString& file) const {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("port"), port_);
        s.setValue(QStringLiteral("folder"), folder_);
        s.setValue(QStringLiteral("pg_ctl"), pgCtl_);
        s.sync();
        return s.status() == QSettings::NoError;
    }
    // The server announced in `file`; not running() when the file names none.
    static PostgresCluster Announced(const QString& file) {
        PostgresCluster c;
        if (!QFile::exists(file)) return c;
        QSettings s(file, QSettings::IniFormat);
        c.folder_ = s.value(QStringLiteral("folder")).toString();
        c.pgCtl_ = s.value(QStringLiteral("pg_ctl")).toString();
        if (!c.folder_.isEmpty() && !c.pgCtl_.isEmpty())
            c.port_ = s.value(QStringLiteral("port")).toInt();
        return c;
    }

  private:
    QString dataDir() const { return folder_ + QStringLiteral("/data"); }
    QString logFile() const { return folder_ + QStringLiteral("/log"); }

    static QString BinDir() {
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
        p.setWorkingDirectory(folder_);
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

    QString folder_;
    QString pgCtl_;
    int port_ = 0;
};

}  // namespace zelvarin::testing
