#include "core/scan/arp_scheduler.h"

#include "core/scan/udp137_probe.h"

#include <algorithm>

namespace zelvarin {

namespace {
// Waits are cut into slices this long so that abandoning the scan is noticed quickly.
constexpr int kSliceMs = 50;
}  // namespace

ArpScheduler::ArpScheduler(std::unique_ptr<ArpTransport> transport, ArpTiming timing,
                           const std::atomic<bool>* abort, Now now)
    : transport_(std::move(transport)), timing_(timing), abort_(abort), now_(std::move(now)) {}

void ArpScheduler::begin(const QStringList& walk) {
    walk_ = walk;
    slots_.assign(walk.size(), Slot{});
    byIp_.clear();
    for (qsizetype i = 0; i < walk.size(); ++i) {
        Slot& s = slots_[i];
        s.valid = ToIpv4(walk.at(i), s.ip);
        if (s.valid) byIp_[s.ip].push_back(std::size_t(i));
    }
    cursor_ = 0;
    nextToAsk_ = 0;
    nextAskAt_ = now_();
}

std::size_t ArpScheduler::indexOf(const QString& address) {
    if (cursor_ < slots_.size() && walk_.at(qsizetype(cursor_)) == address) return cursor_;
    for (std::size_t i = cursor_; i < slots_.size(); ++i)
        if (walk_.at(qsizetype(i)) == address) return i;
    // Not part of the walk given to begin(): probe it on its own.
    walk_.append(address);
    Slot s;
    s.valid = ToIpv4(address, s.ip);
    slots_.push_back(s);
    const std::size_t i = slots_.size() - 1;
    if (s.valid) byIp_[s.ip].push_back(i);
    return i;
}

void ArpScheduler::ask(std::size_t i, Clock::time_point now) {
    Slot& s = slots_[i];
    s.asked = true;
    s.firstAsk = now;
    s.askable = transport_->solicit(s.ip);
    while (nextToAsk_ < slots_.size() && (slots_[nextToAsk_].asked || !slots_[nextToAsk_].valid))
        ++nextToAsk_;
    nextAskAt_ = now + std::chrono::milliseconds(timing_.paceMs);
}

ArpScheduler::Clock::time_point ArpScheduler::service(Clock::time_point now) {
    auto next = Clock::time_point::max();
    if (timing_.repeatAfterMs > 0) {
        const auto repeatAfter = std::chrono::milliseconds(timing_.repeatAfterMs);
        for (std::size_t j = cursor_; j < slots_.size(); ++j) {
            Slot& s = slots_[j];
            if (!s.asked || !s.askable || s.repeated || s.mac) continue;
            if (now >= s.firstAsk + repeatAfter) {
                transport_->solicit(s.ip);
                s.repeated = true;
            } else {
                next = std::min(next, s.firstAsk + repeatAfter);
            }
        }
    }
    if (nextToAsk_ < slots_.size()) {
        if (now >= nextAskAt_) ask(nextToAsk_, now);
        if (nextToAsk_ < slots_.size()) next = std::min(next, nextAskAt_);
    }
    return next;
}

void ArpScheduler::record(quint32 ip, const MacBytes& mac) {
    const auto it = byIp_.find(ip);
    if (it == byIp_.end()) return;
    for (std::size_t j : it->second) {
        Slot& s = slots_[j];
        // Only an address asked and not yet decided takes the answer.
        if (j >= cursor_ && s.asked && !s.mac) s.mac = mac;
    }
}

std::optional<MacBytes> ArpScheduler::probe(const QString& address) {
    const std::size_t i = indexOf(address);
    cursor_ = i;
    if (!slots_[i].valid) return std::nullopt;
    if (!slots_[i].asked) ask(i, now_());
    const auto deadline = slots_[i].firstAsk + std::chrono::milliseconds(timing_.waitMs);
    const ArpTransport::Found found = [this](quint32 ip, const MacBytes& mac) { record(ip, mac); };
    for (;;) {
        const auto now = now_();
        const auto next = std::min(service(now), deadline);
        if (slots_[i].mac) return slots_[i].mac;
        if (!slots_[i].askable) return std::nullopt;
        if (now >= deadline || aborted()) {
            transport_->collect(0, found);  // whatever arrived up to now still counts
            return slots_[i].mac;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        transport_->collect(int(std::clamp<long long>(left, 0, kSliceMs)), found);
    }
}

}  // namespace zelvarin
