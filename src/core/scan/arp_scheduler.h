#pragma once

#include "core/scan/arp_transport.h"
#include "core/scan/probe.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zelvarin {

struct ArpTiming {
    int waitMs = 1000;        // an address that has not answered by then is silent
    int repeatAfterMs = 500;  // ask once more then (0: never; the kernel repeats itself)
    // Requests, first ones and repeats alike, go out at most `perSecond` a second after a
    // first `burst` of them.
    double perSecond = 500;
    int burst = 1;
    // Listen to each address for its whole wait, answered or not, so that every hardware
    // address claiming it is heard; otherwise an address is decided at its first answer.
    bool wholeWait = false;
};

// Asks for every address of the walk ahead of time, paced, but decides each address in
// walk order with exactly the waits of asking it alone: asked at t0, repeated at
// t0 + repeatAfterMs, silent at t0 + waitMs. So rows, their order and Stop are what
// one-request-at-a-time probing gives, while the waits of silent addresses overlap.
class ArpScheduler {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `stop` (optional) ends a wait at once, like `abort`.
    ArpScheduler(std::unique_ptr<ArpTransport> transport, ArpTiming timing,
                 const std::atomic<bool>* abort, Now now = Clock::now,
                 const std::atomic<bool>* stop = nullptr);

    void begin(const QStringList& walk);
    // Every hardware address that answered for the address, lowest first; empty when it
    // stayed silent.
    std::vector<MacBytes> probe(const QString& address);

  private:
    struct Slot {
        quint32 ip = 0;
        bool valid = false;     // the text converts to an address
        bool asked = false;     // first request sent
        bool askable = true;    // the transport could ask for it
        bool repeated = false;  // second request sent
        Clock::time_point firstAsk{};
        std::vector<MacBytes> macs;  // distinct, in no order
    };

    std::size_t indexOf(const QString& address);
    bool takeToken(Clock::time_point now);
    Clock::time_point nextToken() const;
    void ask(std::size_t i, Clock::time_point now);
    Clock::time_point service(Clock::time_point now);
    void record(quint32 ip, const MacBytes& mac);
    bool aborted() const { return (abort_ && abort_->load()) || (stop_ && stop_->load()); }

    std::unique_ptr<ArpTransport> transport_;
    ArpTiming timing_;
    const std::atomic<bool>* abort_;
    Now now_;
    const std::atomic<bool>* stop_;
    QStringList walk_;
    std::vector<Slot> slots_;
    std::unordered_map<quint32, std::vector<std::size_t>> byIp_;
    std::size_t cursor_ = 0;     // the address the walk is deciding
    std::size_t nextToAsk_ = 0;  // first address not yet asked
    double tokens_ = 0;
    Clock::time_point filledAt_{};
};

}  // namespace zelvarin
