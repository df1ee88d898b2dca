// Whole-range scans of the lab network, timed. Run inside scripts/in-netns.sh as root:
//   scan_lab_bench udp137   254 addresses by UDP 137, 20 hosts answering NBSTAT
//   scan_lab_bench arp      254 addresses by ARP (own frames directly, own frames through
//                           the raw-socket helper, then the kernel's resolution), 20 live
//                           hosts, 5 of them answering only after 200 ms
#include "core/scan/scan_walk.h"
#include "netlab/netlab.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace zelvarin;

namespace {

// Walks per measurement; Report takes the third of the five sorted times as the median.
constexpr int kRuns = 5;

struct CountingSink : ScanSink {
    int answered = 0;
    void currentAddress(const QString&) override {}
    void progress(int) override {}
    // Silent rows reach the sink because showSilent is set below, and they are not counted here.
    void row(const ScanRow& r) override { answered += r.isSilent() ? 0 : 1; }
};

// One walk of 10.77.0.1 – 254; wall seconds and rows that answered.
std::pair<double, int> TimeScan(ScanMethod method, const ProbeOptions& options) {
    // Empties the lab bridge's neighbour cache so every walk starts with no learned addresses.
    netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
    // The clock starts before the probe is made, so probe setup is part of the time.
    const auto start = std::chrono::steady_clock::now();
    auto probe = MakeProbe(method, options);
    CountingSink sink;
    ScanControl control;
    control.showSilent = true;
    RunScanWalk({"10.77.0.", 1, 254, method}, *probe, sink, control);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), sink.answered};
}

// The median wall time of kRuns walks.
double Report(const char* what, ScanMethod method, const ProbeOptions& options, int live,
              double target) {
    std::vector<double> secs;
    bool allFound = true;
    for (int i = 0; i < kRuns; ++i) {
        const auto [s, answered] = TimeScan(method, options);
        secs.push_back(s);
        // A run counts as found only if the answered rows equal live exactly; extra answers fail
        // it too.
        allFound = allFound && answered == live;
        std::printf("  %s run %d: %.3f s, %d of %d live hosts found\n", what, i + 1, s, answered,
                    live);
    }
    std::sort(secs.begin(), secs.end());
    // The target is printed beside the median and not checked.
    std::printf("%s: median %.3f s (min %.3f, max %.3f), target %.3f s, all found: %s\n", what,
                secs[kRuns / 2], secs.front(), secs.back(), target, allFound ? "yes" : "NO");
    return secs[kRuns / 2];
}

std::vector<int> LiveOctets() {
    std::vector<int> octets;
    // Gives 20 octets 12 apart, from 10 to 238 (10 + 19 × 12).
    for (int i = 0; i < 20; ++i) octets.push_back(10 + i * 12);  // 10, 22, ... 238
    return octets;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (which != "udp137" && which != "arp") {
        std::fprintf(stderr, "usage: scan_lab_bench udp137|arp\n");
        return 2;
    }
    if (const std::string e = netlab::EnterLabNamespace(); !e.empty()) {
        std::fprintf(stderr, "lab network unavailable: %s\n", e.c_str());
        return 1;
    }
    netlab::Lab lab;
    const std::vector<int> live = LiveOctets();
    for (std::size_t i = 0; i < live.size(); ++i) {
        netlab::HostSpec wanted;
        wanted.octet = live[i];
        const std::string name = "BENCH" + std::to_string(live[i]);
        if (which == "udp137") wanted.names = {{name, 0x00, false}, {"WG", 0x00, true}};
        // Hosts i = 0, 4, 8, 12 and 16 (octets 10, 58, 106, 154 and 202) answer ARP after 200 ms;
        // only the udp137 walk gives hosts names.
        if (which == "arp" && i % 4 == 0) wanted.arpDelayMs = 200;
        if (const std::string e = lab.addHost(wanted); !e.empty()) {
            std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
    }
    if (which == "udp137") {
        // The target is 254 × 0.005 × 1.10 = 1.397 s, that is 5 ms per address plus a tenth.
        Report("UDP 137", ScanMethod::Udp137, {}, int(live.size()), 254 * 0.005 * 1.10);
    } else {
        const double direct = Report("ARP, own frames", ScanMethod::Arp, {}, int(live.size()), 3.0);
        ProbeOptions helper;
        // ZELVARIN_NETRAW is a string set at build time; arpForceHelper sends this walk's frames
        // through the helper it names.
        helper.netrawHelper = QStringLiteral(ZELVARIN_NETRAW);
        helper.arpForceHelper = true;
        const double through = Report("ARP, own frames through the helper", ScanMethod::Arp, helper,
                                      int(live.size()), direct * 1.05);
        std::printf("helper / direct: %.4f (target at most 1.05)\n", through / direct);
        ProbeOptions kernel;
        // This third walk leaves address resolution to the kernel.
        kernel.arpForceKernel = true;
        Report("ARP, kernel resolution", ScanMethod::Arp, kernel, int(live.size()), 3.0);
    }
    return 0;
}
