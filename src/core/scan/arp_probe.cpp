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

// Own requests: a reply normally comes within a millisecond or two; power-saving clients
// can take a few hundred. One repeat at 500 ms covers a lost frame, and an address that
// has said nothing for a whole second is silent.
constexpr ArpTiming kRawTiming{1000, 500, 2};
// The kernel repeats its request after one second by itself (and gives up after three);
// half a second more gives that repeat the same chance as our own.
constexpr ArpTiming kKernelTiming{1500, 0, 2};

}  // namespace

class ArpProbe::Engine {
  public:
    explicit Engine(const ProbeOptions& options) {
        // Own frames (directly as root, else through the helper) wait as long as each
        // other; the kernel's resolution has timing of its own.
        std::unique_ptr<ArpTransport> own;
        if (!options.arpForceKernel) {
            if (!options.arpForceHelper) own = RawArpTransport::Open();
            if (!own) own = NetrawArpTransport::Open(options.netrawHelper);
        }
        if (own)
            scheduler_.emplace(std::move(own), kRawTiming, options.abort);
        else
            scheduler_.emplace(std::make_unique<KernelArpTransport>(), kKernelTiming,
                               options.abort);
    }
    ArpScheduler& scheduler() { return *scheduler_; }

  private:
    std::optional<ArpScheduler> scheduler_;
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
    std::optional<MacBytes> mac;
    if (ToIpv4(address, ip)) mac = LocalInterfaceMac(ip);
    if (!mac) mac = engine_->scheduler().probe(address);
    if (mac) {
        answer.answered = true;
        answer.mac = MacDigits(*mac);
    }
    return answer;
}

void ArpProbe::end() {
    engine_.reset();
}

}  // namespace zelvarin
