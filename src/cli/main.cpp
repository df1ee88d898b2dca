#include "cli/cli_compare.h"
#include "cli/cli_scan.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("scan")) return zelvarin::RunCliScan(args.mid(1), stdout, stderr);
    if (command == QLatin1String("compare"))
        return zelvarin::RunCliCompare(args.mid(1), stdout, stderr);
    std::fprintf(stderr,
                 "usage: zelvarin-cli scan PREFIX FIRST LAST [--method udp137|arp|netbios] "
                 "[--show-silent]\n"
                 "       zelvarin-cli compare --scan FILE.ipm --db FILE [--no-ip-check] "
                 "[--no-mac-check]\n");
    return 2;
}
