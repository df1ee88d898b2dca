#include "netbios_probe.h"

// Placeholder until the adapter-status query lands.
namespace zelvarin {

AdapterStatusResult QueryAdapterStatus(const QString&, const std::atomic<bool>*) {
    return {0x05, {}};
}

ProbeAnswer NetBiosProbe::probe(const QString&) {
    return {};
}

}  // namespace zelvarin
