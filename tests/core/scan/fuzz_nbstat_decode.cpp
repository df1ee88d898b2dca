// libFuzzer target for what Zelvarin reads from the network: node-status replies through
// both name rules, and ARP frames. Seeds: tests/scan/golden.
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZELVARIN_FUZZ=ON ...
//   ./nbstat_fuzz -max_len=500 corpus/ tests/scan/golden
#include "core/scan/arp_packet.h"
#include "core/scan/nbstat_codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto length = qsizetype(size);
    if (const auto reply = zelvarin::DecodeNodeStatus(bytes, length)) {
        zelvarin::Udp137Names(reply->names);
        zelvarin::AdapterStatusNames(zelvarin::ToAdapterStatus(*reply));
        zelvarin::MacText(reply->unitId);
    }
    if (const auto arp = zelvarin::ParseArpReply(bytes, length))
        zelvarin::MacDigits(arp->senderMac);
    return 0;
}
