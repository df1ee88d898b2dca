#include "core/scan/arp_netraw.h"

#include "core/scan/arp_kernel.h"
#include "netraw/arp_turn.h"

#include <chrono>

namespace zelvarin {

namespace {
// The helper answers a request within microseconds, or, while other helpers on this host
// send, once it gets its turn or gives up waiting for one; one that takes longer has hung.
constexpr int kAnswerWaitMs =
    int(std::chrono::milliseconds(netraw::kTurnWait + netraw::kMaxTurn).count());
}  // namespace

std::unique_ptr<NetrawArpTransport> NetrawArpTransport::Open(const QString& helperPath,
                                                             RawAccess* access) {
    RawAccess ignored;
    RawAccess& result = access ? *access : ignored;
    result.helperPath = helperPath;
    auto channel = NetrawChannel::Start(helperPath, NetrawService::Arp, &result);
    if (!channel) return nullptr;
    return std::unique_ptr<NetrawArpTransport>(new NetrawArpTransport(std::move(channel), result));
}

NetrawArpTransport::~NetrawArpTransport() = default;

bool NetrawArpTransport::take(const netraw::Response& record) {
    const auto* reply = std::get_if<netraw::ArpReply>(&record);
    if (!reply) return false;
    learnt_.emplace_back(reply->sender, reply->mac);
    waiting_.erase(reply->sender);
    return true;
}

void NetrawArpTransport::failOver(RawAccessKind why) {
    access_.kind = why;
    channel_.reset();
    fallback_ = std::make_unique<KernelArpTransport>();
    for (const quint32 ip : waiting_) fallback_->solicit(ip);
    waiting_.clear();
}

std::optional<netraw::Verdict> NetrawArpTransport::ask(quint32 ip) {
    if (!channel_->send(netraw::ArpRequest{ip})) return std::nullopt;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto record = channel_->next(int(std::max<long long>(left, 0)));
        if (!record) return std::nullopt;
        if (take(*record)) continue;
        const auto* asked = std::get_if<netraw::ArpAsked>(&*record);
        if (!asked || asked->target != ip) return std::nullopt;
        return asked->verdict;
    }
}

bool NetrawArpTransport::solicit(quint32 ip) {
    if (!fallback_) {
        const netraw::Verdict verdict = ask(ip).value_or(netraw::Verdict::Junk);
        switch (verdict) {
            case netraw::Verdict::Done:
                waiting_.insert(ip);
                return true;
            case netraw::Verdict::TooFast:
                return true;  // like a lost frame: the repeat may get through
            case netraw::Verdict::NotConnected:
            case netraw::Verdict::TooMany:
                return false;  // no host on a connected subnet, or beyond the helper's bounds
            default:
                // Broken off, unreadable, or other helpers keep the host's ARP budget.
                failOver(verdict == netraw::Verdict::Busy ? RawAccessKind::HelperBusy
                                                          : RawAccessKind::HelperBrokeOff);
        }
    }
    return fallback_->solicit(ip);
}

void NetrawArpTransport::collect(int waitMs, const Found& found) {
    if (!fallback_) {
        // Wait for news only when there is none yet, then take whatever else has come.
        if (learnt_.empty()) {
            if (const auto record = channel_->next(waitMs)) take(*record);
            waitMs = 0;
        }
        while (const auto record = channel_->next(0)) take(*record);
        if (!channel_->alive()) failOver(RawAccessKind::HelperBrokeOff);
    }
    for (const auto& [ip, mac] : learnt_) found(ip, mac);
    learnt_.clear();
    if (fallback_) fallback_->collect(waitMs, found);
}

}  // namespace zelvarin
