// libFuzzer target for what crosses the helper's channel and its raw sockets: the bytes as a
// stream of requests (read and decided by the helper's session) and as a stream of responses
// (read by the program), and as a received ARP frame and ICMP packet. A record that reads
// must write back to the same bytes.
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZELVARIN_FUZZ=ON ...
//   ./netraw_fuzz -dict=tests/netraw/netraw.dict corpus/ tests/netraw/fuzz_seeds
#include "netraw/arp_frame.h"
#include "netraw/icmp_packet.h"
#include "netraw/netraw_protocol.h"
#include "netraw/netraw_session.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

using namespace zelvarin::netraw;

namespace {

const std::vector<LocalAddress>& Host() {
    static const std::vector<LocalAddress> host = {
        {1, inet_addr("127.0.0.1"), 8, false, {}},
        {3, inet_addr("10.77.0.1"), 24, true, {2, 0, 0, 0, 0, 1}},
        {4, inet_addr("172.16.5.20"), 16, true, {2, 0, 0, 0, 0, 2}},
        {4, inet_addr("192.0.2.0"), 31, true, {2, 0, 0, 0, 0, 2}},
    };
    return host;
}

template <typename Value>
void CheckWritesBack(const std::uint8_t* at, const Read<Value>& r) {
    if (r.status != ReadStatus::Record) return;
    std::vector<std::uint8_t> again;
    Append(again, *r.value);
    if (again.size() != r.consumed || std::memcmp(again.data(), at, r.consumed) != 0) std::abort();
}

void Requests(const std::uint8_t* data, std::size_t size) {
    Clock::time_point now{};
    Session arp(Service::Arp, Host(), now);
    Session echo(Service::Echo, Host(), now);
    for (std::size_t at = 0; at < size;) {
        const auto r = ReadRequest(data + at, size - at);
        if (r.status == ReadStatus::Incomplete || r.status == ReadStatus::Junk) return;
        CheckWritesBack(data + at, r);
        // Time moves on by the record's last byte, in tenths of a millisecond.
        now += std::chrono::microseconds(100 * data[at + r.consumed - 1]);
        if (r.value) {
            if (const auto* a = std::get_if<ArpRequest>(&*r.value)) {
                arp.arp(*a, now);
                echo.arp(*a, now);
            } else {
                arp.echo(std::get<EchoRequest>(*r.value), now);
                echo.echo(std::get<EchoRequest>(*r.value), now);
            }
        }
        at += r.consumed;
    }
    if (const auto frame = ParseArpReplyFrame(data, size)) arp.answers(3, *frame, now);
}

void Responses(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        const auto r = ReadResponse(data + at, size - at);
        if (r.status == ReadStatus::Incomplete || r.status == ReadStatus::Junk) return;
        CheckWritesBack(data + at, r);
        at += r.consumed;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Requests(data, size);
    Responses(data, size);
    zelvarin::ParseIcmp(data, size, true);
    zelvarin::ParseIcmp(data, size, false);
    return 0;
}
