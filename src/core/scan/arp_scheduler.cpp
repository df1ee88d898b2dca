/*
 * Sends ARP requests for a whole walk ahead of time, paced by a token bucket, while probe()
 * decides one address at a time. begin() turns each walk entry into a Slot and indexes the slots
 * by address. probe() moves the cursor to an entry and asks for it if that has not happened yet.
 * It then loops: service() sends first requests in walk order and any due repeats, collect()
 * listens in slices of at most 10 ms, and record() files each reply. An address is decided at its
 * deadline, at its first answer unless wholeWait is set, or at once when it cannot be asked for.
 */
#include "core/scan/arp_scheduler.h"

#include "core/scan/udp137_probe.h"

#include <algorithm>

namespace zelvarin {

namespace {
// Waits are cut into slices this long so that Stop and abandoning are noticed at once.
constexpr int kSliceMs = 10;
}  // namespace

ArpScheduler::ArpScheduler(std::unique_ptr<ArpTransport> transport, ArpTiming timing,
                           const std::atomic<bool>* abort, Now now, const std::atomic<bool>* stop)
    : transport_(std::move(transport)),
      timing_(timing),
      abort_(abort),
      now_(std::move(now)),
      stop_(stop) {}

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
    // The bucket starts full, with `burst` tokens and at least one, so the first requests go out
    // without waiting.
    tokens_ = std::max(1, timing_.burst);
    filledAt_ = now_();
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

bool ArpScheduler::takeToken(Clock::time_point now) {
    if (now > filledAt_) {
        const std::chrono::duration<double> elapsed = now - filledAt_;
        // Refill is proportional to elapsed time, capped at the burst. For example, at 2000 a
        // second, 5 ms adds 10 tokens, and the total never rises above 256.
        tokens_ = std::min<double>(std::max(1, timing_.burst),
                                   tokens_ + elapsed.count() * timing_.perSecond);
        filledAt_ = now;
    }
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

ArpScheduler::Clock::time_point ArpScheduler::nextToken() const {
    // Time until a whole token has accrued. With 0.4 tokens at 2000 a second, (1 − 0.4) / 2000 s
    // is 0.3 ms after filledAt_; rounding up keeps the wake-up from coming too early.
    const std::chrono::duration<double> missing((1 - tokens_) / timing_.perSecond);
    return filledAt_ + std::chrono::ceil<Clock::duration>(missing);
}

void ArpScheduler::ask(std::size_t i, Clock::time_point now) {
    Slot& s = slots_[i];
    s.asked = true;
    s.firstAsk = now;
    s.askable = transport_->solicit(s.ip);
    // Skips slots already asked (for example by a probe out of order) and invalid ones, so no
    // address gets a second first request.
    while (nextToAsk_ < slots_.size() && (slots_[nextToAsk_].asked || !slots_[nextToAsk_].valid))
        ++nextToAsk_;
}

ArpScheduler::Clock::time_point ArpScheduler::service(Clock::time_point now) {
    auto next = Clock::time_point::max();
    // First requests before repeats: a repeat only makes up for a lost frame.
    while (nextToAsk_ < slots_.size()) {
        if (!takeToken(now)) {
            next = std::min(next, nextToken());
            break;
        }
        ask(nextToAsk_, now);
    }
    if (timing_.repeatAfterMs > 0) {
        const auto repeatAfter = std::chrono::milliseconds(timing_.repeatAfterMs);
        const auto wait = std::chrono::milliseconds(timing_.waitMs);
        for (std::size_t j = cursor_; j < slots_.size(); ++j) {
            Slot& s = slots_[j];
            if (!s.asked || !s.askable || s.repeated || !s.macs.empty()) continue;
            // Once the wait has passed, a repeat could no longer change the decision.
            if (now >= s.firstAsk + wait) continue;  // decided already, or about to be
            if (now < s.firstAsk + repeatAfter) {
                next = std::min(next, s.firstAsk + repeatAfter);
            } else if (takeToken(now)) {
                transport_->solicit(s.ip);
                s.repeated = true;
            } else {
                next = std::min(next, nextToken());
                break;
            }
        }
    }
    return next;
}

void ArpScheduler::record(quint32 ip, const MacBytes& mac) {
    const auto it = byIp_.find(ip);
    if (it == byIp_.end()) return;
    for (std::size_t j : it->second) {
        Slot& s = slots_[j];
        // Only an address asked and not yet decided takes the answer.
        if (j < cursor_ || !s.asked) continue;
        if (std::find(s.macs.begin(), s.macs.end(), mac) == s.macs.end()) s.macs.push_back(mac);
    }
}

std::vector<MacBytes> ArpScheduler::probe(const QString& address) {
    const std::size_t i = indexOf(address);
    cursor_ = i;
    Slot& slot = slots_[i];
    const auto decided = [&slot] {
        std::vector<MacBytes> macs = slot.macs;
        std::sort(macs.begin(), macs.end());
        return macs;
    };
    // Text that is not an IPv4 address is silent at once and sends nothing.
    if (!slot.valid) return {};
    if (!slot.asked) ask(i, now_());
    const auto deadline = slot.firstAsk + std::chrono::milliseconds(timing_.waitMs);
    const ArpTransport::Found found = [this](quint32 ip, const MacBytes& mac) { record(ip, mac); };
    for (;;) {
        const auto now = now_();
        const auto next = std::min(service(now), deadline);
        if (!slot.macs.empty() && !timing_.wholeWait) return decided();
        if (!slot.askable) return {};
        if (now >= deadline || aborted()) {
            // Zero wait: drains replies already queued before deciding.
            transport_->collect(0, found);  // whatever arrived up to now still counts
            return decided();
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        // Sleeps until the next event, but at most one slice, so abort and stop are seen within 10
        // ms.
        transport_->collect(int(std::clamp<long long>(left, 0, kSliceMs)), found);
    }
}

}  // namespace zelvarin
