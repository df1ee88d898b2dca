#include "core/scan/probe.h"

#include "core/scan/arp_probe.h"
#include "core/scan/netbios_probe.h"
#include "core/scan/patient_udp137_probe.h"
#include "core/scan/udp137_probe.h"

namespace zelvarin {

std::unique_ptr<ScanProbe> MakeProbe(ScanMethod method, const ProbeOptions& options) {
    switch (method) {
        case ScanMethod::Udp137:
            if (options.patientUdp137) return std::make_unique<PatientUdp137Probe>(options);
            return std::make_unique<Udp137Probe>();
        case ScanMethod::Arp:
            return std::make_unique<ArpProbe>(options);
        case ScanMethod::NetBios:
            return std::make_unique<NetBiosProbe>(options);
    }
    return nullptr;
}

namespace {
void FillNetBiosResult(const ProbeAnswer& answer, const std::atomic<bool>& showSilent,
                       ProbeResult& result, qint16& respondCount) {
    result = ProbeResult{};
    if (answer.answered) {
        result.Mac = answer.mac;
        ++respondCount;
        result.ComputerName = answer.computerName;
        result.Workgroup = answer.workgroup;
    } else if (showSilent.load()) {
        result.Mac = kNoAnswerMarker;
    }
}
}  // namespace

void GetUdp137Info(ScanProbe& probe, const QString& address, const std::atomic<bool>& showSilent,
                   ProbeResult& result, qint16& respondCount) {
    FillNetBiosResult(probe.probe(address), showSilent, result, respondCount);
}

void GetNetBiosInfo(ScanProbe& probe, const QString& address, const std::atomic<bool>& showSilent,
                    ProbeResult& result, qint16& respondCount) {
    FillNetBiosResult(probe.probe(address), showSilent, result, respondCount);
}

QString GetMac(ScanProbe& probe, const QString& address, const std::atomic<bool>& showSilent,
               qint16& respondCount, QStringList* otherMacs) {
    const ProbeAnswer answer = probe.probe(address);
    if (answer.answered && !answer.mac.isEmpty()) {
        ++respondCount;
        if (otherMacs) *otherMacs = answer.otherMacs;
        return answer.mac;
    }
    return showSilent.load() ? kNoAnswerMarker : QString();
}

}  // namespace zelvarin
