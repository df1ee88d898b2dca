// The helper's decisions: which addresses it asks the segment for, which it refuses, its
// bounds on count and rate, and which ARP replies it passes on.
#include "netraw/netraw_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

using namespace zelvarin::netraw;
using namespace std::chrono_literals;

namespace {

Ipv4 Ip(const char* text) {
    return inet_addr(text);
}

// The two interfaces get different MACs so the test can tell which interface's address was chosen.
const Mac kLabMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const Mac kOfficeMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr int kLab = 3;
constexpr int kOffice = 4;
constexpr int kLoopback = 1;
constexpr int kTunnel = 5;

// A host with a lab bridge, an office LAN inside a larger company subnet, a /31 link,
// loopback and a tunnel that does no ARP.
std::vector<LocalAddress> Host() {
    // Each entry is interface index, address, prefix length, whether the interface does ARP, and
    // its MAC. The office interface holds a /16, a /28 inside it and a /31, so one interface
    // offers several candidate source addresses.
    return {
        {kLoopback, Ip("127.0.0.1"), 8, false, {}},
        {kLab, Ip("10.77.0.1"), 24, true, kLabMac},
        {kOffice, Ip("172.16.5.20"), 16, true, kOfficeMac},
        {kOffice, Ip("172.16.5.21"), 28, true, kOfficeMac},
        {kOffice, Ip("192.0.2.0"), 31, true, kOfficeMac},
        {kTunnel, Ip("10.99.0.1"), 24, false, {}},
    };
}

Session ArpSession(Clock::time_point now) {
    return Session(Service::Arp, Host(), now);
}

// A default time point; every test counts its times as offsets from it.
const Clock::time_point t0{};

}  // namespace

TEST(ConnectedSubnets, OnlyHostsOfDirectlyConnectedEthernetSubnetsAreAskedFor) {
    struct Case {
        const char* target;
        int ifindex;  // 0: refused
        const char* from;
    };
    const Case cases[] = {
        {"10.77.0.5", kLab, "10.77.0.1"},
        {"10.77.0.254", kLab, "10.77.0.1"},
        {"10.77.0.1", 0, nullptr},    // this host
        {"10.77.0.0", 0, nullptr},    // the subnet's network address
        {"10.77.0.255", 0, nullptr},  // its broadcast address
        {"10.77.1.5", 0, nullptr},    // not connected (reached through a router, if at all)
        {"8.8.8.8", 0, nullptr},
        {"172.16.9.9", kOffice, "172.16.5.20"},   // the /16
        {"172.16.5.18", kOffice, "172.16.5.21"},  // the longer /28 within it
        {"172.16.5.31", kOffice, "172.16.5.20"},  // the /28's broadcast is a host of the /16
        {"172.16.5.20", 0, nullptr},
        {"172.16.5.21", 0, nullptr},
        {"192.0.2.1", kOffice, "192.0.2.0"},  // a /31 has two hosts and no broadcast
        {"10.99.0.7", 0, nullptr},            // behind the tunnel: no ARP there
        {"127.0.0.2", 0, nullptr},
        {"224.0.0.1", 0, nullptr},
        {"255.255.255.255", 0, nullptr},
        {"0.0.0.0", 0, nullptr},
    };
    for (const Case& c : cases) {
        const auto source = ArpSourceFor(Host(), Ip(c.target));
        if (c.ifindex == 0) {
            EXPECT_FALSE(source) << c.target;
            continue;
        }
        ASSERT_TRUE(source) << c.target;
        EXPECT_EQ(source->ifindex, c.ifindex) << c.target;
        EXPECT_EQ(source->ip, Ip(c.from)) << c.target;
        EXPECT_EQ(source->mac, c.ifindex == kLab ? kLabMac : kOfficeMac) << c.target;
    }
    EXPECT_FALSE(ArpSourceFor({}, Ip("10.77.0.5"))) << "no addresses at all";
    // A /32 holds no host but this one, so nothing can be asked for through it.
    EXPECT_FALSE(ArpSourceFor({{kLab, Ip("10.77.0.1"), 32, true, kLabMac}}, Ip("10.77.0.5")));
    EXPECT_FALSE(ArpSourceFor({{kLab, Ip("10.77.0.1"), 0, true, kLabMac}}, Ip("10.77.0.5")))
        << "a /0 is no connected subnet";
}

// Each case gets a fresh session at t0, so neither count nor rate limits can affect a verdict.
// Echo may go to routed hosts, but not to broadcast, multicast or loopback addresses, and its wait
// is accepted up to and including kMaxEchoWaitMs.
TEST(NetrawSession, RefusesWhatItMustNotSend) {
    struct Case {
        const char* what;
        Service service;
        Request request;
        Verdict verdict;
    };
    const Case cases[] = {
        {"ARP for a lab host", Service::Arp, ArpRequest{Ip("10.77.0.5")}, Verdict::Done},
        {"ARP for an address on no connected subnet", Service::Arp, ArpRequest{Ip("8.8.8.8")},
         Verdict::NotConnected},
        {"ARP for this host's own address", Service::Arp, ArpRequest{Ip("10.77.0.1")},
         Verdict::NotConnected},
        {"ARP for the lab's broadcast", Service::Arp, ArpRequest{Ip("10.77.0.255")},
         Verdict::NotConnected},
        {"ARP to an echo helper", Service::Echo, ArpRequest{Ip("10.77.0.5")},
         Verdict::WrongService},
        {"echo to a lab host", Service::Echo, EchoRequest{Ip("10.77.0.5"), 1, 1, 500},
         Verdict::Done},
        {"echo to a routed host, as any ICMP datagram socket may", Service::Echo,
         EchoRequest{Ip("8.8.8.8"), 1, 1, 500}, Verdict::Done},
        {"echo waiting the longest it may", Service::Echo,
         EchoRequest{Ip("10.77.0.5"), 1, 1, kMaxEchoWaitMs}, Verdict::Done},
        {"echo waiting longer", Service::Echo,
         EchoRequest{Ip("10.77.0.5"), 1, 1, kMaxEchoWaitMs + 1}, Verdict::OutOfBounds},
        {"echo waiting 65535 ms", Service::Echo, EchoRequest{Ip("10.77.0.5"), 1, 1, 65535},
         Verdict::OutOfBounds},
        {"echo to the lab's broadcast", Service::Echo, EchoRequest{Ip("10.77.0.255"), 1, 1, 500},
         Verdict::NotAHost},
        {"echo to the limited broadcast", Service::Echo,
         EchoRequest{Ip("255.255.255.255"), 1, 1, 500}, Verdict::NotAHost},
        {"echo to a multicast group", Service::Echo, EchoRequest{Ip("224.0.0.1"), 1, 1, 500},
         Verdict::NotAHost},
        {"echo to loopback", Service::Echo, EchoRequest{Ip("127.0.0.1"), 1, 1, 500},
         Verdict::NotAHost},
        {"echo to an ARP helper", Service::Arp, EchoRequest{Ip("10.77.0.5"), 1, 1, 500},
         Verdict::WrongService},
    };
    for (const Case& c : cases) {
        Session s(c.service, Host(), t0);
        Verdict got;
        if (const auto* arp = std::get_if<ArpRequest>(&c.request)) {
            const auto d = s.arp(*arp, t0);
            // arp returns either a refusing Verdict or a frame to send; any send counts here as
            // Done.
            got = std::holds_alternative<Verdict>(d) ? std::get<Verdict>(d) : Verdict::Done;
        } else {
            got = s.echo(std::get<EchoRequest>(c.request), t0);
        }
        EXPECT_EQ(int(got), int(c.verdict)) << c.what;
    }
}

// The /8 leaves room for far more distinct targets than the limit, and 1 ms steps keep the rate
// limit from refusing anything, so only the count of distinct addresses decides. After
// kMaxArpTargets addresses the next new one is TooMany, yet the first and the last address of the
// run may still be asked for again.
TEST(NetrawSession, ARunAsksForAtMostItsCountOfAddresses) {
    std::vector<LocalAddress> wide = {{kLab, Ip("10.0.0.1"), 8, true, kLabMac}};
    Session s(Service::Arp, wide, t0);
    Clock::time_point now = t0;
    auto ask = [&](std::uint32_t hostOrder) {
        now += 1ms;  // well inside the rate
        // htonl turns the host-order number into the network order that Ipv4 holds, matching what
        // inet_addr gives.
        const auto d = s.arp(ArpRequest{htonl(hostOrder)}, now);
        return std::holds_alternative<Verdict>(d) ? std::get<Verdict>(d) : Verdict::Done;
    };
    const std::uint32_t first = 0x0A000002;  // 10.0.0.2
    for (std::uint32_t i = 0; i < kMaxArpTargets; ++i)
        ASSERT_EQ(ask(first + i), Verdict::Done) << i;
    EXPECT_EQ(ask(first + std::uint32_t(kMaxArpTargets)), Verdict::TooMany);
    // Asking again for an address of the run is a repeat, not one more address.
    EXPECT_EQ(ask(first), Verdict::Done);
    EXPECT_EQ(ask(first + std::uint32_t(kMaxArpTargets) - 1), Verdict::Done);
}

// The same address is asked for each time, so only the rate can refuse. At t0 exactly kArpBurst
// frames go out. At 2000 frames per second, 100 µs later earns only 0.2 of a frame, while 1100 µs
// earns 2.2, so two more pass and a third fails.
TEST(NetrawSession, ARunSendsNoFasterThanItsRate) {
    Session s = ArpSession(t0);
    auto sent = [&](Clock::time_point at) {
        return std::holds_alternative<Session::ArpSend>(s.arp(ArpRequest{Ip("10.77.0.5")}, at));
    };
    int burst = 0;
    while (burst < 10000 && sent(t0)) ++burst;
    EXPECT_EQ(burst, int(kArpBurst)) << "all at one instant";
    EXPECT_FALSE(sent(t0 + 100us)) << "not yet a whole frame's worth of time";
    // One frame per 1/2000 s: 2.2 frames' worth by then.
    EXPECT_TRUE(sent(t0 + 1100us));
    EXPECT_TRUE(sent(t0 + 1100us));
    EXPECT_FALSE(sent(t0 + 1100us));
    // The scan's own pace: a new address every 2 ms and a repeat of an older one.
    Clock::time_point now = t0 + 1s;
    for (int i = 0; i < 2000; ++i, now += 2ms) {
        ASSERT_TRUE(sent(now)) << i;
        ASSERT_TRUE(sent(now)) << i;
    }

    // Echo has its own burst: kEchoBurst at one instant, then TooFast, and after 300 ms another is
    // accepted.
    Session echo(Service::Echo, Host(), t0);
    int echoes = 0;
    while (echoes < 100 && echo.echo(EchoRequest{Ip("10.77.0.5"), 1, 1, 500}, t0) == Verdict::Done)
        ++echoes;
    EXPECT_EQ(echoes, int(kEchoBurst));
    EXPECT_EQ(echo.echo(EchoRequest{Ip("10.77.0.5"), 1, 1, 500}, t0), Verdict::TooFast);
    EXPECT_EQ(echo.echo(EchoRequest{Ip("10.77.0.5"), 1, 1, 500}, t0 + 300ms), Verdict::Done);
}

TEST(NetrawSession, PassesOnOnlyRepliesToItsOwnRequests) {
    Session s = ArpSession(t0);
    ASSERT_TRUE(std::holds_alternative<Session::ArpSend>(s.arp(ArpRequest{Ip("10.77.0.5")}, t0)));
    const auto send = std::get<Session::ArpSend>(s.arp(ArpRequest{Ip("10.77.0.6")}, t0 + 1s));
    // The send carries the lab source that ArpSourceFor chose, for the helper to build the frame
    // from.
    EXPECT_EQ(send.from.ifindex, kLab);
    EXPECT_EQ(send.from.ip, Ip("10.77.0.1"));
    EXPECT_EQ(send.target, Ip("10.77.0.6"));

    struct Case {
        const char* what;
        int ifindex;
        const char* sender;
        const char* target;
        Clock::duration after;
        bool passed;
    };
    const Case cases[] = {
        {"the reply to our request", kLab, "10.77.0.5", "10.77.0.1", 2ms, true},
        {"late, but within the window", kLab, "10.77.0.5", "10.77.0.1", kReplyWindow, true},
        {"after the window", kLab, "10.77.0.5", "10.77.0.1", kReplyWindow + 1ms, false},
        {"the window counts from the latest request", kLab, "10.77.0.6", "10.77.0.1",
         kReplyWindow + 1s, true},
        {"from an address we never asked for", kLab, "10.77.0.7", "10.77.0.1", 2ms, false},
        {"to another host's address: someone else's exchange", kLab, "10.77.0.5", "10.77.0.2", 2ms,
         false},
        {"on another interface", kOffice, "10.77.0.5", "10.77.0.1", 2ms, false},
    };
    for (const Case& c : cases) {
        ArpReplyFields reply;
        reply.senderIp = Ip(c.sender);
        reply.targetIp = Ip(c.target);
        EXPECT_EQ(s.answers(c.ifindex, reply, t0 + c.after), c.passed) << c.what;
    }
}
