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
    };
    Clock::time_point now{};
    std::map<quint32, Host> hosts;
    std::map<quint32, std::vector<Clock::time_point>> asked;
    std::multimap<Clock::time_point, quint32> due;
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
        if (h != s_.hosts.end() && int(times.size()) > h->second.dropFirst)
            s_.due.emplace(s_.now + h->second.delay, ip);
        return true;
    }
    void collect(int waitMs, const Found& found) override {
        const auto until = s_.now + std::chrono::milliseconds(waitMs);
        // A real wait ends early when a reply comes in.
        s_.now = s_.due.empty() ? until : std::max(s_.now, std::min(until, s_.due.begin()->first));
        while (!s_.due.empty() && s_.due.begin()->first <= s_.now) {
            const quint32 ip = s_.due.begin()->second;
            s_.due.erase(s_.due.begin());
            found(ip, MacBytes{2, 0, 0, 0, 0, std::uint8_t(ip >> 24)});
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
    std::optional<MacBytes> mac;
    Clock::duration after;  // from the first request to the decision
};

std::map<QString, Decision> Decide(FakeSegment& s, const QStringList& walk, ArpTiming timing,
                                   const QStringList& probed) {
    ArpScheduler scheduler(std::make_unique<FakeTransport>(s), timing, nullptr,
                           [&s] { return s.now; });
    scheduler.begin(walk);
    std::map<QString, Decision> out;
    for (const QString& a : probed) {
        const auto mac = scheduler.probe(a);
        quint32 ip = 0;
        ToIpv4(a, ip);
        const auto& asks = s.asked[ip];
        out[a] = {mac, asks.empty() ? Clock::duration{} : s.now - asks.front()};
    }
    return out;
}

}  // namespace

TEST(ArpScheduler, SendingAheadDecidesEachAddressAsAskingItAloneWould) {
    const QStringList walk = Walk(1, 254);
    for (const ArpTiming timing : {ArpTiming{1000, 500, 2}, ArpTiming{1500, 0, 2}}) {
        FakeSegment ahead = Segment();
        const auto together = Decide(ahead, walk, timing, walk);
        const auto wholeWalk = ahead.now;
        for (const QString& a : walk) {
            FakeSegment alone = Segment();
            const auto single = Decide(alone, {a}, timing, {a});
            ASSERT_EQ(together.at(a).mac, single.at(a).mac) << a.toStdString();
            // Decided as soon as the answer is in, or exactly when the wait runs out.
            const auto after = together.at(a).after;
            if (together.at(a).mac) {
                EXPECT_LT(after, std::chrono::milliseconds(timing.waitMs)) << a.toStdString();
            } else if (a != "10.0.0.12") {
                EXPECT_EQ(after, std::chrono::milliseconds(timing.waitMs)) << a.toStdString();
            }
        }
        // The waits of silent addresses overlap: the walk takes the pacing plus one wait.
        EXPECT_LT(wholeWalk - Clock::time_point{},
                  std::chrono::milliseconds(254 * timing.paceMs + timing.waitMs + 10));
    }
}

TEST(ArpScheduler, WhatTheSegmentSeesAndWhenSilenceIsDecided) {
    FakeSegment s = Segment();
    const QStringList walk = Walk(1, 254);
    const auto d = Decide(s, walk, {1000, 500, 2}, walk);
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
        EXPECT_EQ(d.at(a).mac.has_value(), c.found) << c.what;
        EXPECT_EQ(int(s.asked[Ip(c.octet)].size()), c.requests) << c.what;
    }
    EXPECT_EQ(d.at("10.0.0.100").after, 1000ms);
    EXPECT_EQ(s.asked[Ip(100)][1] - s.asked[Ip(100)][0], 500ms);
    FakeSegment alone = Segment();
    EXPECT_EQ(Decide(alone, {"10.0.0.12"}, {1000, 500, 2}, {"10.0.0.12"}).at("10.0.0.12").after,
              0ms);
    // Requests go out in walk order, one pace apart.
    EXPECT_EQ(s.asked[Ip(101)][0] - s.asked[Ip(100)][0], 2ms);
}

TEST(ArpScheduler, StopAndAbandon) {
    // A walk stopped after three addresses asks ahead but decides only those three.
    FakeSegment s = Segment();
    const auto d = Decide(s, Walk(1, 254), {1000, 500, 2}, Walk(1, 3));
    EXPECT_EQ(d.size(), 3u);
    EXPECT_TRUE(d.at("10.0.0.1").mac);
    EXPECT_FALSE(d.at("10.0.0.2").mac);

    // Abandoning the scan cuts the wait for a silent address short.
    FakeSegment quiet;
    std::atomic<bool> abort{true};
    ArpScheduler scheduler(std::make_unique<FakeTransport>(quiet), {1000, 500, 2}, &abort,
                           [&quiet] { return quiet.now; });
    scheduler.begin(Walk(100, 110));
    EXPECT_FALSE(scheduler.probe("10.0.0.100"));
    EXPECT_LT(quiet.now - Clock::time_point{}, 100ms);
}

TEST(ArpScheduler, AddressesOutsideTheWalkAndBadText) {
    FakeSegment s = Segment();
    ArpScheduler scheduler(std::make_unique<FakeTransport>(s), {1000, 500, 2}, nullptr,
                           [&s] { return s.now; });
    scheduler.begin(Walk(1, 2));
    EXPECT_TRUE(scheduler.probe("10.0.0.14"));  // not in the walk: probed on its own
    EXPECT_FALSE(scheduler.probe("10.0.0.x"));  // does not convert: silent, nothing sent
    EXPECT_TRUE(scheduler.probe("10.0.0.1"));
}
