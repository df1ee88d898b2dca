// The patient UDP 137 scan against the UDP 137 method and the distribution's nbtscan (default
// options), side by side on a lab /24 with 40 hosts whose ARP and node status replies come
// 0 to 200 ms late (four of them Samba nmbd), the ARP cache cold before every run. Each run is
// one whole command, timed from start to exit. Run inside scripts/in-netns.sh as root:
//   patient_scan_bench [runs]        (apt-get install nbtscan for its column)
#include "netlab/netlab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace zelvarin;

namespace {

struct Host {
    int octet;
    int delayMs;
    bool samba;
    QString name;
    QString mac;  // what a correct row shows
};

std::vector<Host> MakeHosts() {
    std::vector<Host> hosts;
    for (int i = 0; i < 40; ++i) {
        const int octet = 5 + i * 6;  // spread over the /24
        const bool samba = i % 10 == 3;
        const int delay = samba ? 0 : (i * 37) % 201;  // 0 .. 200 ms, mixed
        const QString name =
            samba ? QStringLiteral("SMB%1").arg(octet) : QStringLiteral("HOST%1").arg(octet);
        hosts.push_back(
            {octet, delay, samba, name,
             QString::fromStdString(netlab::Lab::MacText(netlab::Lab::DefaultMac(octet)))});
    }
    return hosts;
}

struct Run {
    double seconds = 0;
    int found = 0;  // live hosts with the right name (and MAC, where the tool shows one)
};

Run TimeCommand(const QString& program, const QStringList& args,
                const std::function<int(const QByteArray&)>& score) {
    netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    p.waitForFinished(60000);
    Run r;
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    r.found = score(p.readAllStandardOutput());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string skip = netlab::EnterLabNamespace();
    if (!skip.empty()) {
        std::fprintf(stderr, "lab unavailable: %s\n", skip.c_str());
        return 1;
    }
    netlab::Lab lab;
    const std::vector<Host> hosts = MakeHosts();
    std::map<QString, const Host*> byIp;
    for (const Host& h : hosts) {
        netlab::HostSpec host;
        host.octet = h.octet;
        if (h.samba) {
            host.nmbdName = h.name.toStdString();
        } else {
            host.names = {{h.name.toStdString(), 0x00, false}, {"LABWG", 0x00, true}};
            host.replyDelayMs = h.delayMs;
            host.arpDelayMs = h.delayMs;
        }
        if (const std::string e = lab.addHost(host); !e.empty()) {
            std::fprintf(stderr, "host %d: %s\n", h.octet, e.c_str());
            return 1;
        }
        byIp[QStringLiteral("10.77.0.%1").arg(h.octet)] = &h;
    }

    const QString cli =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/zelvarin-cli");
    const bool verbose = qEnvironmentVariableIsSet("ZELVARIN_BENCH_VERBOSE");
    auto scoreJson = [&](const QByteArray& out) {
        int found = 0;
        std::map<QString, bool> seen;
        for (const QByteArray& line : out.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const auto it = byIp.find(o.value("ip").toString());
            if (it != byIp.end() && o.value("name").toString() == it->second->name &&
                o.value("mac").toString() == it->second->mac) {
                ++found;
                seen[it->first] = true;
            }
        }
        if (verbose)
            for (const auto& [ip, h] : byIp)
                if (!seen.count(ip))
                    std::printf("    missed %s (delay %d ms%s)\n", qPrintable(ip), h->delayMs,
                                h->samba ? ", Samba" : "");
        return found;
    };
    // nbtscan prints IP, name, server, user, MAC; Samba sends a MAC of zeros, which nbtscan
    // shows as it comes, so only the name counts for it.
    auto scoreNbtscan = [&](const QByteArray& out) {
        int found = 0;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 2) continue;
            const auto it = byIp.find(QString::fromLatin1(f[0]));
            if (it != byIp.end() && QString::fromLatin1(f[1]) == it->second->name) ++found;
        }
        return found;
    };

    struct Tool {
        const char* name;
        QString program;
        QStringList args;
        std::function<int(const QByteArray&)> score;
    };
    std::vector<Tool> tools = {
        {"patient UDP 137", cli, {"scan", "10.77.0", "1", "254", "--patient", "--json"}, scoreJson},
        {"UDP 137 (5 ms)", cli, {"scan", "10.77.0", "1", "254", "--json"}, scoreJson},
    };
    const QString nbtscan = QStandardPaths::findExecutable(QStringLiteral("nbtscan"));
    if (!nbtscan.isEmpty())
        tools.push_back({"nbtscan (default)", nbtscan, {"10.77.0.0/24"}, scoreNbtscan});

    std::printf("| tool | median wall (s) | min | max | live hosts found (of %zu), each run |\n",
                hosts.size());
    std::printf("|---|---|---|---|---|\n");
    for (const Tool& t : tools) {
        std::vector<double> secs;
        QStringList found;
        for (int i = 0; i < runs; ++i) {
            const Run r = TimeCommand(t.program, t.args, t.score);
            secs.push_back(r.seconds);
            found << QString::number(r.found);
        }
        std::sort(secs.begin(), secs.end());
        std::printf("| %s | %.3f | %.3f | %.3f | %s |\n", t.name, secs[secs.size() / 2],
                    secs.front(), secs.back(), qPrintable(found.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
    return 0;
}
