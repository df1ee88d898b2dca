/*
 * Tests the ping layer: PingTargetAddress must accept only a strict dotted quad, PingHost sends
 * one echo through the given transport, and PingMessage turns the outcome into the user's text.
 * RecordingTransport logs every echo request and returns a preset answer, so each test can check
 * both what was sent and how the reply was reported. A null transport leads to noSocket.
 */
#include "core/scan/ping.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <vector>

using namespace zelvarin;
using namespace std::chrono_literals;

namespace {

// Records what would have been sent and answers with a set round-trip time.
struct RecordingTransport : EchoTransport {
    // Returned unchanged by every echo call; nullopt means no reply, which PingHost reports as a
    // timeout.
    std::optional<std::chrono::nanoseconds> answer;
    struct Sent {
        quint32 target;
        quint16 seq;
        int timeoutMs;
    };
    std::vector<Sent> sent;
    // The second quint16 parameter is neither named nor recorded, so no test here checks it.
    std::optional<std::chrono::nanoseconds> echo(quint32 target, quint16, quint16 seq,
                                                 int timeoutMs) override {
        sent.push_back({target, seq, timeoutMs});
        return answer;
    }
};

}  // namespace

// Expected values come from inet_addr, so PingTargetAddress must return the same network-order
// quint32. The cases marked "likewise" pass a looser rule elsewhere and still must be refused
// here: no sign, blank, leading zero, hex, non-ASCII digit or trailing newline is allowed.
TEST(Ping, OnlyAStrictDottedQuadIsATarget) {
    struct Case {
        const char* text;
        const char* address;  // nullptr: not a target
    };
    const Case cases[] = {
        {"10.77.0.30", "10.77.0.30"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"192.168.100.1", "192.168.100.1"},
        {"10.77.0", nullptr},
        {"10.77.0.30.1", nullptr},
        {"10.77.0.256", nullptr},
        {"10.77.0.-1", nullptr},  // passes the record editor's rule
        {"10.77.0.+5", nullptr},  // likewise
        {"10.77.0. 5", nullptr},  // likewise
        {" 10.77.0.5", nullptr},
        {"10.77.0.05", nullptr},
        {"10.77.0.010", nullptr},
        {"10.77..5", nullptr},
        {"10.77.0.0x1", nullptr},
        {"１０.77.0.5", nullptr},  // full-width digits
        {"10.77.0.5\n", nullptr},
        {"host.lan", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto target = PingTargetAddress(QString::fromUtf8(c.text));
        if (c.address) {
            ASSERT_TRUE(target) << c.text;
            EXPECT_EQ(*target, inet_addr(c.address)) << c.text;
        } else {
            EXPECT_FALSE(target) << c.text;
        }
    }
}

// The millisecond figure is truncated, not rounded: 1999us gives 1 and 499'999us gives 499, just
// under the 500 ms timeout. Every case sends exactly one echo with the caller's target and
// timeout.
TEST(Ping, TimeRoundedDownAndTheTwoMessages) {
    struct Case {
        std::optional<std::chrono::nanoseconds> rtt;
        const char* message;
    };
    const Case cases[] = {
        {300us, "Ping[10.77.0.30]此IP响应时间0毫秒"},
        {1999us, "Ping[10.77.0.30]此IP响应时间1毫秒"},
        {499'999us, "Ping[10.77.0.30]此IP响应时间499毫秒"},
        {std::nullopt, "Ping[10.77.0.30]此IP超时"},
    };
    for (const Case& c : cases) {
        RecordingTransport transport;
        transport.answer = c.rtt;
        const PingOutcome outcome = PingHost("10.77.0.30", 500, &transport);
        EXPECT_EQ(PingMessage("10.77.0.30", outcome), QString::fromUtf8(c.message));
        ASSERT_EQ(transport.sent.size(), 1u);
        EXPECT_EQ(transport.sent[0].target, inet_addr("10.77.0.30"));
        EXPECT_EQ(transport.sent[0].timeoutMs, 500);
        EXPECT_FALSE(outcome.noSocket);
    }
}

// A text that is not a strict dotted quad is reported with the same timeout message but never
// reaches the transport, so sent stays empty across all four texts.
TEST(Ping, NothingIsSentToATextThatIsNoAddress) {
    RecordingTransport transport;
    transport.answer = 1ms;
    for (const char* text : {"10.77.0", "10.77.0.-1", "abc", ""}) {
        const PingOutcome outcome = PingHost(QString::fromUtf8(text), 500, &transport);
        EXPECT_FALSE(outcome.ms) << text;
        EXPECT_FALSE(outcome.noSocket) << text;
        EXPECT_EQ(PingMessage(QString::fromUtf8(text), outcome),
                  QStringLiteral("Ping[") + QString::fromUtf8(text) + QStringLiteral("]此IP超时"));
    }
    EXPECT_TRUE(transport.sent.empty());
    // The production path opens no socket for such a text either.
    EXPECT_FALSE(PingHost(QStringLiteral("10.77.0.-1")).noSocket);
}

// A missing transport produces the same message as a plain timeout; only noSocket tells the caller
// that nothing could ping.
TEST(Ping, NoSocketIsATimeoutThatSaysSo) {
    const PingOutcome outcome = PingHost("10.77.0.30", 500, nullptr);
    EXPECT_TRUE(outcome.noSocket);
    EXPECT_EQ(PingMessage("10.77.0.30", outcome), QStringLiteral("Ping[10.77.0.30]此IP超时"));
}

// The sequence number differs between two calls even when the target and transport are the same.
TEST(Ping, EachPingHasItsOwnSequenceNumber) {
    RecordingTransport transport;
    PingHost("10.77.0.30", 500, &transport);
    PingHost("10.77.0.30", 500, &transport);
    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_NE(transport.sent[0].seq, transport.sent[1].seq);
}
