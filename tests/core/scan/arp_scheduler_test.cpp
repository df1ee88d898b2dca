#include "core/scan/arp_scheduler.h"
#include "core/scan/udp137_probe.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <map>
#include <set>

using namespace zelvarin;
using namespace std::chrono_literals;
using Clock = ArpScheduler::Clock;

namespace {

// A segment on a fake clock: each host answers every request `delay` after it, except
// the requests it is told to drop. collect() moves time on, like a real wait would.
struct FakeSegment {
    struct Host {
        Clock::duration delay;
        int dropFirst = 0;  // this many requests go unanswered
        // Further machines claiming the address: each answers with this last byte, this late.
        std::vector<std::pair<std::uint8_t, Clock::duration>> claims = {};
    };
    Clock::time_point now{};
    std::map<quint32, Host> hosts;
    std::map<quint32, std::vector<Clock::time_point>> asked;
    std::multimap<Clock::time_point, std::pair<quint32, std::uint8_t>> due;
    std::set<quint32> unaskable;
};

class FakeTransport : public ArpTransport {
  public:
    explicit FakeTransport(FakeSegment& s) : s_(s) {}
    bool solicit(quint32 ip) override {
        auto& times = s_.asked[ip];
        times.push_back(s_.now);
        if (s_.unaskable.count(ip)) return false;
        const auto h = s_.hosts.find(ip);
        if (h != s_.hosts.end() && int(times.size()) > h->second.dropFirst) {
            s_.due.emplace(s_.now + h->second.delay, std::pair{ip, std::uint8_t(ip >> 24)});
            for (const auto& [last, delay] : h->second.claims)
                s_.due.emplace(s_.now + delay, std::pair{ip, last});
        }
        return true;
    }
    void collect(int waitMs, const Found& found) override {
        const auto until = s_.now + std::chrono::milliseconds(waitMs);
        // A real wait ends early when a reply comes in.
        s_.now = s_.due.empty() ? until : std::max(s_.now, std::min(until, s_.due.begin()->first));
        while (!s_.due.empty() && s_.due.begin()->first <= s_.now) {
            const auto [ip, last] = s_.due.begin()->second;
            s_.due.erase(s_.due.begin());
            found(ip, MacBytes{2, 0, 0, 0, 0, last});
        }
    }

  private:
    FakeSegment& s_;
};

quint32 Ip(int octet) {
    quint32 ip = 0;
    ToIpv4(QStringLiteral("10.0.0.%1").arg(octet), ip);
    return ip;
}

QStringList Walk(int first, int last) {
    QStringList w;
    for (int a = first; a <= last; ++a) w << QStringLiteral("10.0.0.%1").arg(a);
    return w;
}

FakeSegment Segment() {
    FakeSegment s;
    for (int a = 1; a <= 254; a += 13) s.hosts[Ip(a)] = {std::chrono::milliseconds(a % 3)};
    for (int a : {5, 6, 7}) s.hosts[Ip(a)] = {200ms};  // slow: only after 200 ms
    s.hosts[Ip(8)] = {700ms};                          // answers the first request late
    s.hosts[Ip(9)] = {1200ms};                         // too late for either request
    s.hosts[Ip(10)] = {3ms, 1};                        // the first request is lost
    s.hosts[Ip(11)] = {600ms, 1};                      // lost, and the repeat answered too late
    s.unaskable.insert(Ip(12));
    return s;
}

struct Decision {
    std::vector<MacBytes> macs;
    Clock::duration after;  // from the first request to the decision
};

// One address at a time, 2 ms apart, deciding at the first answer (the kernel's way), and
// the pipelined way: a burst, listening to each address for its whole wait.
constexpr ArpTiming kPaced{1000, 500, 500, 1, false};
constexpr ArpTiming kKernel{1500, 0, 500, 1, false};
constexpr ArpTiming kPipelined{270, 100, 1800, 200, true};

std::map<QString, Decision> Decide(FakeSegment& s, const QStringList& walk, ArpTiming timing,
                                   const QStringList& probed,
                                   const std::atomic<bool>* stop = nullptr) {
    ArpScheduler scheduler(
        std::make_unique<FakeTransport>(s), timing, nullptr, [&s] { return s.now; }, stop);
    scheduler.begin(walk);
    std::map<QString, Decision> out;
    for (const QString& a : probed) {
        const auto macs = scheduler.probe(a);
        quint32 ip = 0;
        ToIpv4(a, ip);
        const auto& asks = s.asked[ip];
        out[a] = {macs, asks.empty() ? Clock::duration{} : s.now - asks.front()};
    }
    return out;
}

}  // namespace

TEST(ArpScheduler, SendingAheadDecidesEachAddressAsAskingItAloneWould) {
    const QStringList walk = Walk(1, 254);
    for (const ArpTiming timing : {kPaced, kKernel, kPipelined}) {
        FakeSegment ahead = Segment();
        const auto together = Decide(ahead, walk, timing, walk);
        const auto wholeWalk = ahead.now;
        for (const QString& a : walk) {
            FakeSegment alone = Segment();
            const auto single = Decide(alone, {a}, timing, {a});
            ASSERT_EQ(together.at(a).macs, single.at(a).macs) << a.toStdString();
            // Decided as soon as the answer is in (unless listening for the whole wait), or
            // exactly when the wait runs out.
            const auto after = together.at(a).after;
            if (!together.at(a).macs.empty() && !timing.wholeWait) {
                EXPECT_LT(after, std::chrono::milliseconds(timing.waitMs)) << a.toStdString();
            } else if (a != "10.0.0.12") {
                EXPECT_EQ(after, std::chrono::milliseconds(timing.waitMs)) << a.toStdString();
            }
        }
        // The waits of silent addresses overlap: the walk takes the pacing plus one wait.
        const double pacingMs = (254 - timing.burst) * 1000.0 / timing.perSecond;
        EXPECT_LT(wholeWalk - Clock::time_point{},
                  std::chrono::milliseconds(int(pacingMs) + timing.waitMs + 10));
    }
}

TEST(ArpScheduler, WhatTheSegmentSeesAndWhenSilenceIsDecided) {
    FakeSegment s = Segment();
    const QStringList walk = Walk(1, 254);
    const auto d = Decide(s, walk, kPaced, walk);
    struct Case {
        int octet;
        const char* what;
        bool found;
        int requests;
    };
    const Case cases[] = {
        {14, "answers at once: asked once", true, 1},
        {5, "answers after 200 ms", true, 1},
        {8, "answers after 700 ms: repeated at 500 ms, found", true, 2},
        {9, "answers after 1200 ms: silent", false, 2},
        {10, "first request lost: the repeat finds it", true, 2},
        {11, "first lost, repeat answered past the second: silent", false, 2},
        {12, "cannot be asked: silent at once", false, 1},
        {100, "nobody there: asked twice, silent after one second", false, 2},
    };
    for (const Case& c : cases) {
        const QString a = QStringLiteral("10.0.0.%1").arg(c.octet);
        EXPECT_EQ(!d.at(a).macs.empty(), c.found) << c.what;
        EXPECT_EQ(int(s.asked[Ip(c.octet)].size()), c.requests) << c.what;
    }
    EXPECT_EQ(d.at("10.0.0.100").after, 1000ms);
    EXPECT_EQ(s.asked[Ip(100)][1] - s.asked[Ip(100)][0], 500ms);
    FakeSegment alone = Segment();
    EXPECT_EQ(Decide(alone, {"10.0.0.12"}, kPaced, {"10.0.0.12"}).at("10.0.0.12").after, 0ms);
    // Requests go out in walk order, one pace apart.
    EXPECT_EQ(s.asked[Ip(101)][0] - s.asked[Ip(100)][0], 2ms);
}

TEST(ArpScheduler, StopAndAbandon) {
    // A walk stopped after three addresses asks ahead but decides only those three.
    FakeSegment s = Segment();
    const auto d = Decide(s, Walk(1, 254), kPaced, Walk(1, 3));
    EXPECT_EQ(d.size(), 3u);
    EXPECT_FALSE(d.at("10.0.0.1").macs.empty());
    EXPECT_TRUE(d.at("10.0.0.2").macs.empty());

    // Abandoning the scan cuts the wait for a silent address short.
    FakeSegment quiet;
    std::atomic<bool> abort{true};
    ArpScheduler scheduler(std::make_unique<FakeTransport>(quiet), kPaced, &abort,
                           [&quiet] { return quiet.now; });
    scheduler.begin(Walk(100, 110));
    EXPECT_TRUE(scheduler.probe("10.0.0.100").empty());
    EXPECT_LT(quiet.now - Clock::time_point{}, 100ms);

    // Stop ends the pipelined wait at once; what was heard by then still counts.
    FakeSegment stopped = Segment();
    std::atomic<bool> stop{true};
    const auto cut = Decide(stopped, Walk(1, 254), kPipelined, {"10.0.0.14", "10.0.0.100"}, &stop);
    EXPECT_LT(stopped.now - Clock::time_point{}, 20ms);
    EXPECT_TRUE(cut.at("10.0.0.100").macs.empty());
}

TEST(ArpScheduler, PipelinedAsksAWholeSubnetAtOnceAndHearsEveryClaim) {
    FakeSegment s = Segment();
    // .27: a second machine answers 150 ms after the owner; .40: a lower MAC answers later.
    s.hosts[Ip(27)].claims = {{0x01, 150ms}};
    s.hosts[Ip(40)] = {5ms, 0, {{0x03, 20ms}, {0x01, 260ms}}};
    const QStringList walk = Walk(1, 254);
    const auto d = Decide(s, walk, kPipelined, walk);
    // Every first request of the /24 is out within 50 ms.
    EXPECT_LE(s.asked[Ip(254)][0] - s.asked[Ip(1)][0], 50ms);
    const MacBytes owner27{2, 0, 0, 0, 0, 27};
    EXPECT_EQ(d.at("10.0.0.27").macs, (std::vector<MacBytes>{{2, 0, 0, 0, 0, 1}, owner27}));
    EXPECT_EQ(d.at("10.0.0.40").macs,
              (std::vector<MacBytes>{{2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 3}, {2, 0, 0, 0, 0, 40}}));
    // Slow (200 ms) hosts are found; a lost first frame is made up by the repeat.
    for (int octet : {5, 6, 7, 10}) EXPECT_EQ(d.at(Walk(octet, octet)[0]).macs.size(), 1u);
    // Deciding at the first answer hears only the claims in by then.
    FakeSegment first = Segment();
    first.hosts[Ip(27)].claims = {{0x01, 150ms}};
    EXPECT_EQ(Decide(first, {"10.0.0.27"}, kPaced, {"10.0.0.27"}).at("10.0.0.27").macs,
              std::vector<MacBytes>{owner27});
}

TEST(ArpScheduler, AddressesOutsideTheWalkAndBadText) {
    FakeSegment s = Segment();
    ArpScheduler scheduler(std::make_unique<FakeTransport>(s), kPaced, nullptr,
                           [&s] { return s.now; });
    scheduler.begin(Walk(1, 2));
    EXPECT_FALSE(scheduler.probe("10.0.0.14").empty());  // not in the walk: probed on its own
    EXPECT_TRUE(scheduler.probe("10.0.0.x").empty());    // does not convert: silent, nothing sent
    EXPECT_FALSE(scheduler.probe("10.0.0.1").empty());
}
