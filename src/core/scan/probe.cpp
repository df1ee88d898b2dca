/*
 * Builds the probe for a scan method and turns one probe answer into the row the scan shows.
 * MakeProbe picks the implementation once per scan, and ProbeAddress is then called for each
 * walked address on that probe, updating the running answer count the caller holds.
 */
#include "core/scan/probe.h"

#include "core/scan/arp_probe.h"
#include "core/scan/netbios_probe.h"
#include "core/scan/patient_udp137_probe.h"
#include "core/scan/scan_text.h"
#include "core/scan/udp137_probe.h"

namespace zelvarin {

std::unique_ptr<ScanProbe> MakeProbe(ScanMethod method, const ProbeOptions& options) {
    switch (method) {
        case ScanMethod::Udp137:
            // Only UDP 137 has a patient variant, and only it receives the options; the plain UDP
            // 137 probe is built without them.
            if (options.patientUdp137) return std::make_unique<PatientUdp137Probe>(options);
            return std::make_unique<Udp137Probe>();
        case ScanMethod::Arp:
            return std::make_unique<ArpProbe>(options);
        case ScanMethod::NetBios:
            return std::make_unique<NetBiosProbe>(options);
    }
    // Reached only for a value outside the listed methods, in which case the caller gets a null
    // probe.
    return nullptr;
}

ScanRow ProbeAddress(ScanProbe& probe, ScanMethod method, const QString& address,
                     qint16& respondCount) {
    const ProbeAnswer answer = probe.probe(address);
    const bool arp = method == ScanMethod::Arp;
    if (!answer.answered || (arp && answer.mac.isEmpty())) return SilentRow(address);
    // The count goes up before the row is built, so the third answering address is shown as number
    // 3.
    ++respondCount;
    if (arp) {
        ScanRow row{QString::number(respondCount), address, MacFromDigits(answer.mac), {}, {}};
        for (const QString& other : answer.otherMacs) row.otherMacs << MacFromDigits(other);
        return row;
    }
    return {QString::number(respondCount), address, answer.mac, answer.computerName,
            answer.workgroup};
}

}  // namespace zelvarin
