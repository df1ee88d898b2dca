// Starts and stops the one PostgreSQL server of a test-suite run (ctest's fixture setup and
// cleanup): `start FILE` announces the running server in FILE for every test program of the
// run, `stop FILE` stops the server FILE announces and removes its folder.
#include "common/postgres_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using zelvarin::testing::PostgresCluster;

int Start(const QString& announcement) {
    // The server outlives this program: its folder stays until `stop`.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zelvarin-postgres-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    PostgresCluster cluster;
    const QString failure = cluster.start(folder.path());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    QDir().mkpath(QFileInfo(announcement).path());
    QFile::remove(announcement);
    if (!cluster.announce(announcement)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(announcement));
        cluster.stop();
        return 1;
    }
    folder.setAutoRemove(false);
    std::printf("PostgreSQL on 127.0.0.1:%d in %s\n", cluster.port(), qPrintable(folder.path()));
    return 0;
}

int Stop(const QString& announcement) {
    PostgresCluster cluster = PostgresCluster::Announced(announcement);
    if (!cluster.running()) {
        std::printf("no server announced in %s\n", qPrintable(announcement));
        return 0;
    }
    cluster.stop();
    QDir(cluster.folder()).removeRecursively();
    QFile::remove(announcement);
    std::printf("stopped; %s removed\n", qPrintable(cluster.folder()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("start")) return Start(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("stop")) return Stop(args[2]);
    std::fprintf(stderr, "usage: %s start|stop FILE\n", argv[0]);
    return 2;
}
