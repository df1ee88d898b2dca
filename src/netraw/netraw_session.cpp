/*
 * Decides, without touching sockets, whether an ARP or echo request may go out and whether an ARP
 * reply answers one of this session's own requests. Session::arp finds the local source through
 * ArpSourceFor, caps the number of distinct targets, spends an ARP token and records the target
 * with its source and time in asked_. Session::answers later reads that record. Each request kind
 * draws on its own TokenBucket, which refills only when take is called.
 */
#include "netraw/netraw_session.h"

#include <algorithm>

namespace zelvarin::netraw {

bool TokenBucket::take(Clock::time_point now) {
    // A clock that stands still or runs backwards adds nothing. Only a later now refills the
    // bucket and moves last_, so no span of time is credited twice.
    if (now > last_) {
        const std::chrono::duration<double> elapsed = now - last_;
        tokens_ = std::min(capacity_, tokens_ + elapsed.count() * perSecond_);
        last_ = now;
    }
    // Example: with capacity 256 and 2000 per second, an empty bucket holds 1 token 0.5 ms later,
    // so this take succeeds and leaves 0.
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

Clock::duration TokenBucket::untilFull(Clock::time_point now) const {
    double tokens = tokens_;
    if (now > last_) tokens += std::chrono::duration<double>(now - last_).count() * perSecond_;
    if (tokens >= capacity_) return Clock::duration::zero();
    return std::chrono::ceil<Clock::duration>(
        std::chrono::duration<double>((capacity_ - tokens) / perSecond_));
}

Session::Session(Service service, std::vector<LocalAddress> local, Clock::time_point now)
    : service_(service),
      local_(std::move(local)),
      arpBudget_(kArpBurst, kArpPerSecond, now),
      echoBudget_(kEchoBurst, kEchoPerSecond, now) {}

std::variant<Session::ArpSend, Verdict> Session::arp(const ArpRequest& request,
                                                     Clock::time_point now) {
    if (service_ != Service::Arp) return Verdict::WrongService;
    const auto from = ArpSourceFor(local_, request.target);
    if (!from) return Verdict::NotConnected;
    const auto known = asked_.find(request.target);
    // A target already asked may be asked again even at the cap; only a new address is refused.
    if (known == asked_.end() && asked_.size() >= kMaxArpTargets) return Verdict::TooMany;
    // The token is spent only after every other check has passed, so a refused request costs no
    // budget.
    if (!arpBudget_.take(now)) return Verdict::TooFast;
    asked_[request.target] = Asked{*from, now};
    return ArpSend{*from, request.target};
}

Verdict Session::echo(const EchoRequest& request, Clock::time_point now) {
    if (service_ != Service::Echo) return Verdict::WrongService;
    // Any host may be pinged, as an ICMP datagram socket allows; never a group of them.
    if (!IsUnicast(request.target) || IsSubnetBroadcast(local_, request.target))
        return Verdict::NotAHost;
    if (request.waitMs > kMaxEchoWaitMs) return Verdict::OutOfBounds;
    if (!echoBudget_.take(now)) return Verdict::TooFast;
    return Verdict::Done;
}

bool Session::answers(int ifindex, const ArpReplyFields& reply, Clock::time_point now) const {
    const auto it = asked_.find(reply.senderIp);
    if (it == asked_.end()) return false;
    const Asked& a = it->second;
    // The check now >= a.last refuses a time earlier than the request.
    return a.from.ifindex == ifindex && reply.targetIp == a.from.ip && now >= a.last &&
           now - a.last <= kReplyWindow;
}

}  // namespace zelvarin::netraw
