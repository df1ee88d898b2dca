#include "core/scan/arp_probe.h"

#include "core/scan/arp_kernel.h"
#include "core/scan/arp_netraw.h"
#include "core/scan/arp_packet.h"
#include "core/scan/arp_raw.h"
#include "core/scan/arp_scheduler.h"
#include "core/scan/local_host.h"
#include "core/scan/udp137_probe.h"

namespace zelvarin {

namespace {

// Own requests: a reply normally comes within a millisecond or two, a power-saving client
// answers within some 200 ms of being woken. A /24 is asked within the burst (the helper
// allows 256 at once, 2000 a second after), silent addresses are asked once more after
// 100 ms to make up for a lost frame, and each address is listened to for 270 ms after its
// first request, so that every machine claiming it is heard.
constexpr ArpTiming kRawTiming{270, 100, 1800, 200, true};
// The kernel repeats its request after one second by itself (and gives up after three);
// half a second more gives that repeat the same chance as our own. One address every 2 ms.
constexpr ArpTiming kKernelTiming{1500, 0, 500, 1, false};

}  // namespace

class ArpProbe::Engine {
  public:
    explicit Engine(const ProbeOptions& options) {
        // Own frames (directly as root, else through the helper) wait as long as each
        // other; the kernel's resolution has timing of its own.
        std::unique_ptr<ArpTransport> own;
        if (!options.arpForceKernel) {
            if (!options.arpForceHelper) own = RawArpTransport::Open();
            if (own) {
                run_.source = ArpSource::OwnSocket;
            } else {
                auto helper = NetrawArpTransport::Open(options.netrawHelper, &run_.fallback);
                helper_ = helper.get();
                own = std::move(helper);
                run_.source = ArpSource::Helper;
            }
        }
        if (own) {
            scheduler_.emplace(std::move(own), kRawTiming, options.abort, ArpScheduler::Clock::now,
                               options.stop);
        } else {
            run_.source = ArpSource::NeighbourTable;
            scheduler_.emplace(std::make_unique<KernelArpTransport>(), kKernelTiming,
                               options.abort);
        }
    }
    ArpScheduler& scheduler() { return *scheduler_; }
    ArpRun run() const {
        // A helper that gave up hands the rest of the run to the neighbour table.
        if (helper_ && helper_->failedOver()) return {ArpSource::NeighbourTable, helper_->access()};
        return run_;
    }

  private:
    std::optional<ArpScheduler> scheduler_;
    NetrawArpTransport* helper_ = nullptr;  // owned by the scheduler
    ArpRun run_;
};

ArpProbe::ArpProbe(const ProbeOptions& options) : options_(options) {
    // Found here, on the thread that makes the probe: the walk runs on a thread of its own.
    if (options_.netrawHelper.isEmpty()) options_.netrawHelper = NetrawHelperPath();
}
ArpProbe::~ArpProbe() = default;

bool ArpProbe::begin(const QStringList& walk) {
    engine_ = std::make_unique<Engine>(options_);
    engine_->scheduler().begin(walk);
    return true;
}

ProbeAnswer ArpProbe::probe(const QString& address) {
    if (!engine_) begin({});
    ProbeAnswer answer;
    // Nobody answers ARP for our own address: it is the interface's.
    quint32 ip = 0;
    std::vector<MacBytes> macs;
    if (ToIpv4(address, ip)) {
        if (const auto own = LocalInterfaceMac(ip)) macs.push_back(*own);
    }
    if (macs.empty()) macs = engine_->scheduler().probe(address);
    if (!macs.empty()) {
        answer.answered = true;
        answer.mac = MacDigits(macs.front());
        for (std::size_t i = 1; i < macs.size(); ++i) answer.otherMacs << MacDigits(macs[i]);
    }
    return answer;
}

void ArpProbe::end() {
    if (engine_) run_ = engine_->run();
    engine_.reset();
}

}  // namespace zelvarin
