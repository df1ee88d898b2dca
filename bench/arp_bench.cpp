// The ARP method against the distribution's ARP scanner on the lab: 40 live hosts in the
// /24, ARP answered after 0 – 200 ms, neighbour cache cold before every run. Run inside
// scripts/in-netns.sh as root: arp_bench [runs]
#include "core/scan/arp_packet.h"
#include "core/scan/arp_raw.h"
#include "core/scan/arp_scheduler.h"
#include "core/scan/scan_walk.h"
#include "netlab/netlab.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zelvarin;

namespace {

using Clock = std::chrono::steady_clock;

struct CountingSink : ScanSink {
    int answered = 0;
    void currentAddress(const QString&) override {}
    void progress(int) override {}
    // The scanner's own address answers from its interface: not one of the live hosts.
    void row(const ScanRow& r) override {
        answered += r.isSilent() || r.ip == QLatin1String("10.77.0.1") ? 0 : 1;
    }
};

// The method as it was before requests were pipelined: one new address every 2 ms, a repeat
// at 500 ms, silent after one second, decided at the first answer.
class PacedArpProbe : public ScanProbe {
  public:
    ScanMethod method() const override { return ScanMethod::Arp; }
    bool begin(const QStringList& walk) override {
        scheduler_.emplace(RawArpTransport::Open(), ArpTiming{1000, 500, 500, 1, false}, nullptr);
        scheduler_->begin(walk);
        return true;
    }
    ProbeAnswer probe(const QString& address) override {
        ProbeAnswer a;
        const auto macs = scheduler_->probe(address);
        if (!macs.empty()) {
            a.answered = true;
            a.mac = MacDigits(macs.front());
        }
        return a;
    }

  private:
    std::optional<ArpScheduler> scheduler_;
};

// One run: wall seconds and live hosts found.
using Run = std::function<std::pair<double, int>()>;

Run Zelvarin(std::function<std::unique_ptr<ScanProbe>()> make) {
    return [make] {
        const auto start = Clock::now();
        auto probe = make();
        CountingSink sink;
        ScanControl control;
        RunScanWalk({"10.77.0.", 1, 254, ScanMethod::Arp}, *probe, sink, control);
        return std::pair{std::chrono::duration<double>(Clock::now() - start).count(),
                         sink.answered};
    };
}

Run ArpScan(const std::string& options) {
    return [options] {
        const std::string command = "arp-scan -I labbr -q " + options + " 10.77.0.0/24 2>/dev/null";
        const auto start = Clock::now();
        FILE* p = ::popen(command.c_str(), "r");
        int found = 0;
        char line[512];
        while (p && std::fgets(line, sizeof line, p))
            found += std::string(line).rfind("10.77.0.", 0) == 0 ? 1 : 0;
        if (p) ::pclose(p);
        return std::pair{std::chrono::duration<double>(Clock::now() - start).count(), found};
    };
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 50) : 5;
    if (const std::string e = netlab::EnterLabNamespace(); !e.empty()) {
        std::fprintf(stderr, "lab network unavailable: %s\n", e.c_str());
        return 1;
    }
    netlab::Lab lab;
    constexpr int kLive = 40;
    for (int i = 0; i < kLive; ++i) {
        netlab::HostSpec host;
        host.octet = 2 + i * 6;  // 2, 8, ... 236
        // Every other host answers through its kernel (about 0 ms); the rest 10 – 200 ms late.
        if (i % 2) host.arpDelayMs = 10 + (i * 47) % 191;
        if (i == 1) host.arpDelayMs = 200;
        if (const std::string e = lab.addHost(host); !e.empty()) {
            std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
    }
    ProbeOptions helper;
    helper.netrawHelper = QStringLiteral(ZELVARIN_NETRAW);
    helper.arpForceHelper = true;
    const std::vector<std::pair<const char*, Run>> contenders = {
        {"zelvarin ARP, own frames (root)",
         Zelvarin([] { return MakeProbe(ScanMethod::Arp, ProbeOptions{}); })},
        {"zelvarin ARP, through the helper",
         Zelvarin([helper] { return MakeProbe(ScanMethod::Arp, helper); })},
        {"zelvarin ARP, before pipelining",
         Zelvarin([] { return std::make_unique<PacedArpProbe>(); })},
        {"arp-scan -q -r 1 -t 300 -B 3M", ArpScan("-r 1 -t 300 -B 3M")},
        {"arp-scan -q (defaults)", ArpScan("")},
    };
    std::map<std::string, std::vector<double>> secs;
    std::map<std::string, int> missed;
    // Side by side: each run times every contender once, in turn.
    for (int r = 0; r < runs; ++r) {
        for (const auto& [name, run] : contenders) {
            netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
            const auto [s, found] = run();
            secs[name].push_back(s);
            if (found != kLive) ++missed[name];
            std::printf("  run %d %-36s %.3f s, %d of %d found\n", r + 1, name, s, found, kLive);
        }
    }
    std::printf("\n| %-36s | median s | min s | max s | runs missing a host |\n", "tool");
    std::printf("|%s|----------|-------|-------|---------------------|\n",
                std::string(38, '-').c_str());
    for (const auto& [name, run] : contenders) {
        auto& v = secs[name];
        std::sort(v.begin(), v.end());
        std::printf("| %-36s | %8.3f | %5.3f | %5.3f | %d of %d |\n", name, v[v.size() / 2],
                    v.front(), v.back(), missed[name], runs);
    }
    double load[3] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("\nload average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
