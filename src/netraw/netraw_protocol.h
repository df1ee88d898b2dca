#pragma once

// The records that zelvarin and zelvarin-cli exchange with the raw-socket helper over its
// standard input and output. Every record is a type byte, a body-length byte and the body;
// each type has one fixed body length. Multi-byte numbers are big-endian; IPv4 addresses
// travel as their four bytes in network order.
//
// Program -> helper                                         body
//   0x01 ARP request    ask the segment for one address     target IPv4 (4)
//   0x02 echo request   one ICMP echo, wait for its reply   target (4), identifier (2),
//                                                           sequence (2), wait in ms (2)
// Helper -> program
//   0x81 hello          first record, once                  version (1), state (1), errno (2)
//   0x82 ARP asked      the answer to each ARP request      target (4), verdict (1)
//   0x83 ARP reply      a reply to one of our requests      sender IPv4 (4), sender MAC (6),
//                                                           arrival, ns of CLOCK_MONOTONIC (8)
//   0x84 echo result    the answer to each echo request     target (4), identifier (2),
//                                                           sequence (2), verdict (1),
//                                                           round trip in us (4)
//   0x8F refused        a record the helper cannot read     its type byte (1), verdict (1)
//
// The helper says hello once it has opened its socket and dropped every capability; a hello
// other than Ready is its last word, and says why it refuses: its state names the cause, its
// errno the system's error where there was one (0 otherwise). An ARP helper opens the host's
// ARP lock first (arp_turn.h): LockMissing, LockNotPermitted or LockWrong say what is wrong
// with it. Requests are answered one by one, in order: an ARP
// request at once (Done: the frame went out), an echo request after its wait. ARP replies
// come in between, as they arrive, and only from addresses asked for in the last
// kReplyWindow, on the interface asked on, to the address asked from.
//
// Refusals: an address that is not a host of a directly connected Ethernet subnet (ARP:
// NotConnected) or not one unicast host (echo: NotAHost); an echo wait beyond kMaxEchoWaitMs
// (OutOfBounds); more than kMaxArpTargets addresses in one run (TooMany); frames beyond the
// helper's rate (TooFast); a request for the service the helper was not started for
// (WrongService); no turn at the host's one ARP budget within kTurnWait, as other helpers
// send (Busy, see arp_turn.h). A record of unknown type whose length fits is refused
// (UnknownRequest) and skipped; a body longer than kMaxBody, or a known type with the wrong length,
// is junk: the helper refuses it (Junk) and ends, since it can no longer tell where the next record
// starts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace zelvarin::netraw {

// 2: a refusing hello names the ARP lock's problems.
constexpr std::uint8_t kProtocolVersion = 2;
constexpr std::size_t kHeaderSize = 2;
constexpr std::size_t kMaxBody = 32;
constexpr std::size_t kMaxRecord = kHeaderSize + kMaxBody;

// Bounds of what one helper run does for its program.
constexpr std::uint16_t kMaxEchoWaitMs = 5000;
constexpr std::size_t kMaxArpTargets = 1024;  // distinct addresses asked for in one run

namespace type {
constexpr std::uint8_t kArpRequest = 0x01;
constexpr std::uint8_t kEchoRequest = 0x02;
constexpr std::uint8_t kHello = 0x81;
constexpr std::uint8_t kArpAsked = 0x82;
constexpr std::uint8_t kArpReply = 0x83;
constexpr std::uint8_t kEchoResult = 0x84;
constexpr std::uint8_t kRefused = 0x8F;
}  // namespace type

// What became of a request.
enum class Verdict : std::uint8_t {
    Done = 0,            // ARP: the request went out; echo: the genuine reply came
    NoReply = 1,         // echo: no reply within the wait
    UnknownRequest = 2,  // a type the helper does not serve
    Junk = 3,            // not a readable record
    NotConnected = 4,    // not a host address on a directly connected Ethernet subnet
    TooFast = 5,         // beyond the rate the helper sends at
    TooMany = 6,         // beyond the number of addresses one run may ask for
    OutOfBounds = 7,     // a field beyond its bound (the echo wait)
    WrongService = 8,    // the helper was started for the other service
    NotAHost = 9,        // echo: not one unicast host (a group, a broadcast, loopback)
    Busy = 10,           // ARP: other helpers on this host kept the sending turn too long
};

// How the helper started.
enum class HelloState : std::uint8_t {
    Ready = 0,
    NoCapability = 1,  // its sockets were refused: the file lacks CAP_NET_RAW
    NoNewPrivs = 2,    // likewise, and its caller runs with no_new_privs, which keeps file
                       // capabilities from being granted
    Failed = 3,        // anything else (errno tells, e.g. EROFS or EMFILE)
    // ARP: the host's ARP lock (arp_turn.h) cannot be used, so no turn can be taken.
    LockMissing = 4,       // not there (ENOENT, ENOTDIR): the package's tmpfiles.d entry makes it
    LockNotPermitted = 5,  // it may not be opened (EACCES): the starter is not in its group
    LockWrong = 6,         // a symbolic link (ELOOP), or not a regular file owned by root (0)
};

using Ipv4 = std::uint32_t;  // network byte order
using Mac = std::array<std::uint8_t, 6>;

struct ArpRequest {
    Ipv4 target = 0;
    bool operator==(const ArpRequest&) const = default;
};
struct EchoRequest {
    Ipv4 target = 0;
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    std::uint16_t waitMs = 0;
    bool operator==(const EchoRequest&) const = default;
};
using Request = std::variant<ArpRequest, EchoRequest>;

struct Hello {
    std::uint8_t version = kProtocolVersion;
    HelloState state = HelloState::Ready;
    std::uint16_t error = 0;
    bool operator==(const Hello&) const = default;
};
struct ArpAsked {
    Ipv4 target = 0;
    Verdict verdict = Verdict::Done;
    bool operator==(const ArpAsked&) const = default;
};
struct ArpReply {
    Ipv4 sender = 0;
    Mac mac{};
    std::uint64_t arrivalNs = 0;
    bool operator==(const ArpReply&) const = default;
};
struct EchoResult {
    Ipv4 target = 0;
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    Verdict verdict = Verdict::NoReply;
    std::uint32_t roundTripUs = 0;
    bool operator==(const EchoResult&) const = default;
};
struct Refused {
    std::uint8_t requestType = 0;
    Verdict verdict = Verdict::Junk;
    bool operator==(const Refused&) const = default;
};
using Response = std::variant<Hello, ArpAsked, ArpReply, EchoResult, Refused>;

// What a reader found at the start of its buffer.
enum class ReadStatus {
    Incomplete,  // not a whole record yet: read more
    Record,      // a record, `consumed` bytes long
    Unknown,     // a well-framed record of a type this side does not read: skip `consumed`
    Junk,        // the stream cannot be followed any further
};

template <typename Value>
struct Read {
    ReadStatus status = ReadStatus::Incomplete;
    std::size_t consumed = 0;
    std::uint8_t type = 0;  // the type byte, when there was one
    std::optional<Value> value;
};

// Pure readers: they look at no byte past `size` and trust no length they are given.
Read<Request> ReadRequest(const std::uint8_t* data, std::size_t size);
Read<Response> ReadResponse(const std::uint8_t* data, std::size_t size);

// Writers append one record to `out`.
void Append(std::vector<std::uint8_t>& out, const Request& request);
void Append(std::vector<std::uint8_t>& out, const Response& response);

}  // namespace zelvarin::netraw
