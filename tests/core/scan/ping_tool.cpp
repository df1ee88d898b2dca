// Pings one address the way the window does, for tests that run it as another user:
//   ping_tool ADDRESS
// prints the ping's message and, when nothing could ping, the text that says why.
#include "core/scan/echo_netraw.h"
#include "core/scan/ping.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zelvarin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    const QString address = QString::fromUtf8(argv[1]);
    RawAccess access;
    const auto transport = OpenEchoTransport(&access);
    const PingOutcome outcome = PingHost(address, kPingTimeoutMs, transport.get());
    std::printf("%s\n", PingMessage(address, outcome).toUtf8().constData());
    if (outcome.noSocket) std::printf("%s\n", PingUnavailableText(access).toUtf8().constData());
    return 0;
}
