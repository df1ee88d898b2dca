#include "arp_probe.h"

// Placeholder until the raw and kernel engines land: every address stays silent.
namespace zelvarin {

class ArpProbe::Engine {};

ArpProbe::ArpProbe(const ProbeOptions& options) : options_(options) {}
ArpProbe::~ArpProbe() = default;
bool ArpProbe::begin(const QStringList&) {
    return true;
}
ProbeAnswer ArpProbe::probe(const QString&) {
    return {};
}
void ArpProbe::end() {}

}  // namespace zelvarin
