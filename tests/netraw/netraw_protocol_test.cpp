// The records between the programs and the raw-socket helper: exact bytes, and what the
// readers make of everything that is not a whole, known record.
#include "netraw/netraw_protocol.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

using namespace zelvarin::netraw;

namespace {

using Bytes = std::vector<std::uint8_t>;

Ipv4 Ip(const char* text) {
    return inet_addr(text);
}

Bytes Encode(const Request& r) {
    Bytes b;
    Append(b, r);
    return b;
}

Bytes Encode(const Response& r) {
    Bytes b;
    Append(b, r);
    return b;
}

}  // namespace

// Each record is a type byte, a body length byte and the body, with multi-byte integers
// big-endian: the echo request's wait of 500 is 0x01F4 and goes out as 0x01, 0xF4, and its length
// of 10 is the 4 address bytes plus three 16-bit fields. Request types here lie below 0x80 and
// response types have the high bit set. The lab-style addresses come out byte for byte as written,
// because inet_addr keeps network order.
TEST(NetrawProtocol, RecordsHaveTheirDocumentedBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    };
    // The lengths count only the body: the ARP reply's 18 is 4 address bytes, 6 MAC bytes and 8
    // bytes for the 64-bit value, and the echo result's 13 is 4 + 2 + 2 + 1 verdict byte + 4. The
    // refusing hello pins kProtocolVersion to 2 and writes EACCES (13) as the 16-bit value 0, 13.
    const Case cases[] = {
        {"ARP request", Encode(ArpRequest{Ip("10.77.0.5")}), {0x01, 4, 10, 77, 0, 5}},
        {"echo request",
         Encode(EchoRequest{Ip("10.77.0.30"), 0x1234, 7, 500}),
         {0x02, 10, 10, 77, 0, 30, 0x12, 0x34, 0x00, 0x07, 0x01, 0xF4}},
        {"hello", Encode(Hello{1, HelloState::NoNewPrivs, 1}), {0x81, 4, 1, 2, 0, 1}},
        {"hello refusing for the ARP lock",
         Encode(Hello{kProtocolVersion, HelloState::LockNotPermitted, EACCES}),
         {0x81, 4, 2, 5, 0, 13}},
        {"ARP asked",
         Encode(ArpAsked{Ip("10.77.0.5"), Verdict::NotConnected}),
         {0x82, 5, 10, 77, 0, 5, 4}},
        {"ARP reply",
         Encode(ArpReply{Ip("10.77.0.5"), {2, 0x77, 0, 0, 0, 5}, 0x0102030405060708}),
         {0x83, 18, 10, 77, 0, 5, 2, 0x77, 0, 0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"echo result",
         Encode(EchoResult{Ip("10.77.0.30"), 0x1234, 7, Verdict::Done, 0x00010203}),
         {0x84, 13, 10, 77, 0, 30, 0x12, 0x34, 0, 7, 0, 0, 1, 2, 3}},
        {"refused", Encode(Refused{0x07, Verdict::UnknownRequest}), {0x8F, 2, 0x07, 2}},
    };
    // All cases share one loop, so the case's text is streamed to name the one that failed.
    for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;
}

// A record written and then read must give back an equal value and consume exactly its own bytes.
// The extreme values (0xFFFF, ~0ull, 0xFFFFFFFF) would expose a field read or written narrower
// than its type.
TEST(NetrawProtocol, EveryRecordReadsBackAsWritten) {
    const std::vector<Request> requests = {ArpRequest{Ip("192.168.1.254")},
                                           EchoRequest{Ip("10.0.0.1"), 0xFFFF, 0, 5000}};
    for (const Request& r : requests) {
        const Bytes b = Encode(r);
        const auto read = ReadRequest(b.data(), b.size());
        // ASSERT and not EXPECT, because the next lines dereference the value, which only a Record
        // status provides.
        ASSERT_EQ(read.status, ReadStatus::Record);
        EXPECT_EQ(read.consumed, b.size());
        EXPECT_TRUE(*read.value == r);
    }
    const std::vector<Response> responses = {
        Hello{},
        Hello{1, HelloState::Failed, 0xFFFF},
        ArpAsked{Ip("10.77.0.9"), Verdict::TooMany},
        ArpReply{Ip("10.77.0.9"), {0xFF, 0, 0xAB, 1, 2, 3}, ~0ull},
        EchoResult{Ip("10.77.0.9"), 1, 2, Verdict::NoReply, 0xFFFFFFFF},
        Refused{0x40, Verdict::Junk},
    };
    for (const Response& r : responses) {
        const Bytes b = Encode(r);
        const auto read = ReadResponse(b.data(), b.size());
        // The type byte is printed so that a failing response names its kind.
        ASSERT_EQ(read.status, ReadStatus::Record) << int(b[0]);
        EXPECT_EQ(read.consumed, b.size());
        EXPECT_TRUE(*read.value == r) << int(b[0]);
    }
}

// Incomplete and Junk both consume 0: Incomplete means wait for more bytes, Junk means no byte
// count would help. Unknown skips a record of a type the reader does not know, using its length:
// type 0x07 with length 3 consumes 2 + 3 = 5 and leaves the trailing 0x01 for the next read. A
// response type arriving at the request reader is skipped this way, not treated as Junk.
TEST(NetrawProtocol, RequestReaderRefusesWhatIsNoWholeKnownRecord) {
    struct Case {
        const char* what;
        Bytes bytes;
        ReadStatus status;
        std::size_t consumed;
    };
    // An unknown type of length 20 is still awaited, while length 33 or 255 is refused before any
    // body arrives. A known type whose length differs from its record's is Junk even when the
    // whole body is present.
    const Case cases[] = {
        {"nothing", {}, ReadStatus::Incomplete, 0},
        {"a type byte alone", {0x01}, ReadStatus::Incomplete, 0},
        {"an ARP request cut short", {0x01, 4, 10, 77, 0}, ReadStatus::Incomplete, 0},
        {"an unknown type: skipped whole", {0x07, 3, 1, 2, 3, 0x01}, ReadStatus::Unknown, 5},
        {"an unknown type without body", {0x00, 0}, ReadStatus::Unknown, 2},
        {"a response sent the wrong way", {0x81, 4, 1, 0, 0, 0}, ReadStatus::Unknown, 6},
        {"an unknown type still arriving", {0x55, 20, 1}, ReadStatus::Incomplete, 0},
        {"a body longer than any record", {0x55, 33}, ReadStatus::Junk, 0},
        {"length 255", {0x01, 0xFF}, ReadStatus::Junk, 0},
        {"ARP request with a 5-byte body", {0x01, 5, 10, 77, 0, 5, 0}, ReadStatus::Junk, 0},
        {"ARP request with an empty body", {0x01, 0}, ReadStatus::Junk, 0},
        {"echo request with an ARP body", {0x02, 4, 10, 77, 0, 5}, ReadStatus::Junk, 0},
        {"text instead of records", {'a', 'r', 'p', ' ', '1', '0'}, ReadStatus::Junk, 0},
    };
    for (const Case& c : cases) {
        // An exactly sized copy, so sanitizer builds catch a read past the end.
        const Bytes copy = c.bytes;
        // An empty case passes a null pointer, so the reader must decide without touching the
        // buffer.
        const auto r = ReadRequest(copy.empty() ? nullptr : copy.data(), copy.size());
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.consumed, c.consumed) << c.what;
        // No value accompanies any status other than Record.
        EXPECT_FALSE(r.value.has_value()) << c.what;
    }
}

// Values that have no meaning in the enums are refused as Junk: hello states up to 6 and verdicts
// up to 10 are accepted, 7 and 11 are not. The short ARP reply shows that a wrong length on a
// known type is refused from the header alone.
TEST(NetrawProtocol, ResponseReaderTakesNoValueOutOfRange) {
    struct Case {
        const char* what;
        Bytes bytes;
        ReadStatus status;
    };
    const Case cases[] = {
        {"hello state 3 (failed)", {0x81, 4, 1, 3, 0, 0}, ReadStatus::Record},
        {"hello state 6 (a wrong ARP lock)", {0x81, 4, 2, 6, 0, 0}, ReadStatus::Record},
        {"hello state 7", {0x81, 4, 2, 7, 0, 0}, ReadStatus::Junk},
        {"verdict 10 (busy)", {0x82, 5, 10, 77, 0, 5, 10}, ReadStatus::Record},
        {"verdict 11", {0x82, 5, 10, 77, 0, 5, 11}, ReadStatus::Junk},
        {"echo result with verdict 200",
         {0x84, 13, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0},
         ReadStatus::Junk},
        {"refused with verdict 255", {0x8F, 2, 1, 255}, ReadStatus::Junk},
        {"ARP reply one byte short", {0x83, 17}, ReadStatus::Junk},
        {"a request sent the wrong way", {0x01, 4, 10, 77, 0, 5}, ReadStatus::Unknown},
    };
    for (const Case& c : cases) {
        const Bytes copy = c.bytes;
        EXPECT_EQ(ReadResponse(copy.data(), copy.size()).status, c.status) << c.what;
    }
}

// A fixed seed makes every run see the same 20000 inputs. Each read must consume no more than the
// bytes it was given, and reading must stop, whichever reader handles the bytes.
TEST(NetrawProtocol, ReadingRandomBytesEndsAndStaysInsideThem) {
    std::mt19937 rng(15);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes(rng() % 120);
        for (auto& b : bytes) b = std::uint8_t(rng());
        // Often a known type with a fitting length, so the bodies are reached too.
        if (bytes.size() >= 2 && round % 2) bytes[1] = std::uint8_t(rng() % 20);
        for (bool requests : {true, false}) {
            std::size_t at = 0;
            for (int records = 0; at < bytes.size(); ++records) {
                // A bound on records per buffer makes a runaway reader fail the test instead of
                // spinning.
                ASSERT_LT(records, 100);
                const std::size_t consumed =
                    requests ? ReadRequest(bytes.data() + at, bytes.size() - at).consumed
                             : ReadResponse(bytes.data() + at, bytes.size() - at).consumed;
                // Zero means Incomplete or Junk, past which the reader cannot go.
                if (consumed == 0) break;
                at += consumed;
                ASSERT_LE(at, bytes.size());
            }
        }
    }
}
