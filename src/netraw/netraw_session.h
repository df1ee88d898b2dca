#pragma once

// The helper's decisions, free of sockets and clocks: whether a request may go out and
// from where, and whether a received ARP reply answers one of our own requests.

#include "netraw/arp_frame.h"
#include "netraw/connected_subnets.h"
#include "netraw/netraw_protocol.h"

#include <chrono>
#include <unordered_map>
#include <variant>
#include <vector>

namespace zelvarin::netraw {

using Clock = std::chrono::steady_clock;

// What a helper run was started for; it opens only that service's socket.
enum class Service { Arp, Echo };

// At most `capacity` at once, refilled at `perSecond`.
class TokenBucket {
  public:
    TokenBucket(double capacity, double perSecond, Clock::time_point now)
        : capacity_(capacity), perSecond_(perSecond), tokens_(capacity), last_(now) {}
    bool take(Clock::time_point now);
    // How long from `now` until it is full again.
    Clock::duration untilFull(Clock::time_point now) const;

  private:
    double capacity_;
    double perSecond_;
    double tokens_;
    Clock::time_point last_;
};

// Bounds of one run. The scan asks at most one new address every 2 ms and repeats each once,
// about 1000 frames a second at its busiest; the bucket leaves room for a stalled thread
// catching up, and no more.
constexpr double kArpBurst = 256;
constexpr double kArpPerSecond = 2000;
constexpr double kEchoBurst = 10;
constexpr double kEchoPerSecond = 5;
// A reply counts for this long after our last request for its address.
constexpr std::chrono::seconds kReplyWindow{10};

class Session {
  public:
    Session(Service service, std::vector<LocalAddress> local, Clock::time_point now);

    struct ArpSend {
        ArpSource from;
        Ipv4 target = 0;
    };
    // The frame to send for an ARP request, or the verdict that refuses it.
    std::variant<ArpSend, Verdict> arp(const ArpRequest& request, Clock::time_point now);
    // Done when the echo request may go out; otherwise the verdict that refuses it.
    Verdict echo(const EchoRequest& request, Clock::time_point now);
    // Whether a reply received on `ifindex` answers our own request: from an address we
    // asked for lately, on the interface we asked on, to the address we asked from.
    bool answers(int ifindex, const ArpReplyFields& reply, Clock::time_point now) const;
    // How long from `now` until the ARP bucket is full again.
    Clock::duration arpUntilFull(Clock::time_point now) const { return arpBudget_.untilFull(now); }

  private:
    struct Asked {
        ArpSource from;
        Clock::time_point last;
    };
    Service service_;
    std::vector<LocalAddress> local_;
    TokenBucket arpBudget_;
    TokenBucket echoBudget_;
    std::unordered_map<Ipv4, Asked> asked_;
};

}  // namespace zelvarin::netraw
