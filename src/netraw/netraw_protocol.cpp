/*
 * Encodes and decodes the records of the helper's channel. Reading takes two steps. First, Frame
 * checks the type and length against the body table for that direction (RequestBody or
 * ResponseBody). Only then is a BodyReader, which has no bounds checks of its own, walked over the
 * body, in the same field order the matching Append writer uses. RecordWriter writes the two-byte
 * header and then the fields. Enum values out of range become Junk, through ToVerdict and the
 * hello-state check.
 */
#include "netraw/netraw_protocol.h"

#include <cstring>

namespace zelvarin::netraw {

namespace {

// Body lengths, one per type.
constexpr std::size_t kArpRequestBody = 4;
// Target 4 + identifier 2 + sequence 2 + wait 2.
constexpr std::size_t kEchoRequestBody = 10;
// Version 1 + state 1 + errno 2.
constexpr std::size_t kHelloBody = 4;
// Target 4 + verdict 1.
constexpr std::size_t kArpAskedBody = 5;
// Sender 4 + MAC 6 + arrival 8.
constexpr std::size_t kArpReplyBody = 18;
// Target 4 + identifier 2 + sequence 2 + verdict 1 + round trip 4.
constexpr std::size_t kEchoResultBody = 13;
constexpr std::size_t kRefusedBody = 2;

// Both enums run without gaps from 0, so one upper-bound check validates a byte; these constants
// must name the last member of each enum.
constexpr std::uint8_t kLastVerdict = std::uint8_t(Verdict::Busy);
constexpr std::uint8_t kLastHelloState = std::uint8_t(HelloState::LockWrong);

// Reads fields from a body whose length has been checked against its type.
class BodyReader {
  public:
    // Trusts its caller: every read assumes Frame has already checked that the body is all there.
    explicit BodyReader(const std::uint8_t* p) : p_(p) {}
    std::uint8_t u8() { return *p_++; }
    std::uint16_t u16() {
        const auto v = std::uint16_t(p_[0] << 8 | p_[1]);
        p_ += 2;
        return v;
    }
    std::uint32_t u32() {
        // The first two bytes form the high half: 00 01 00 02 gives 0x00010002.
        const std::uint32_t v = std::uint32_t(u16()) << 16;
        return v | u16();
    }
    std::uint64_t u64() {
        const std::uint64_t v = std::uint64_t(u32()) << 32;
        return v | u32();
    }
    Ipv4 ip() {
        // Copied as is, unlike u32, so the address stays in network byte order.
        Ipv4 v = 0;
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return v;
    }
    Mac mac() {
        Mac m{};
        std::memcpy(m.data(), p_, m.size());
        p_ += m.size();
        return m;
    }

  private:
    const std::uint8_t* p_;
};

class RecordWriter {
  public:
    // Writes the header at once. The declared body length must equal the bytes the chained calls
    // append after it, which nothing here checks.
    RecordWriter(std::vector<std::uint8_t>& out, std::uint8_t type, std::size_t body) : out_(out) {
        out_.push_back(type);
        out_.push_back(std::uint8_t(body));
    }
    RecordWriter& u8(std::uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    RecordWriter& u16(std::uint16_t v) { return u8(std::uint8_t(v >> 8)).u8(std::uint8_t(v)); }
    RecordWriter& u32(std::uint32_t v) { return u16(std::uint16_t(v >> 16)).u16(std::uint16_t(v)); }
    RecordWriter& u64(std::uint64_t v) { return u32(std::uint32_t(v >> 32)).u32(std::uint32_t(v)); }
    RecordWriter& ip(Ipv4 v) {
        // Copies the four bytes as they are stored, which for an Ipv4 is already network order.
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
        out_.insert(out_.end(), b, b + 4);
        return *this;
    }
    RecordWriter& mac(const Mac& m) {
        out_.insert(out_.end(), m.begin(), m.end());
        return *this;
    }

  private:
    std::vector<std::uint8_t>& out_;
};

std::optional<Verdict> ToVerdict(std::uint8_t v) {
    // Byte 10 gives Busy; byte 11 or higher gives nullopt.
    if (v > kLastVerdict) return std::nullopt;
    return Verdict(v);
}

// The framing every record shares: the type and a body that is all there. `expected` is the
// body length of a type the reader knows, 0 for one it does not.
template <typename Value>
Read<Value> Frame(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    Read<Value> r;
    // With fewer than two bytes, or no data, the result is Incomplete with type 0 and nothing
    // consumed.
    if (data == nullptr || size < kHeaderSize) return r;
    r.type = data[0];
    const std::size_t body = data[1];
    // Junk is decided from the header alone, before the body arrives: type 0x01 with length 5 is
    // junk even if only those two bytes have been read.
    if (body > kMaxBody || (expected != 0 && body != expected)) {
        r.status = ReadStatus::Junk;
        return r;
    }
    // A body not yet fully present gives Incomplete with consumed 0, so the caller reads more and
    // tries again.
    if (size < kHeaderSize + body) return r;
    r.consumed = kHeaderSize + body;
    // An unknown type still reports its length, so the stream can go on past it: type 0x07 with
    // length 3 and five bytes present gives Unknown, consumed 5.
    r.status = expected == 0 ? ReadStatus::Unknown : ReadStatus::Record;
    return r;
}

// 0 marks a type this side does not read, so no known type can have an empty body.
std::size_t RequestBody(std::uint8_t t) {
    switch (t) {
        case type::kArpRequest:
            return kArpRequestBody;
        case type::kEchoRequest:
            return kEchoRequestBody;
    }
    return 0;
}

std::size_t ResponseBody(std::uint8_t t) {
    switch (t) {
        case type::kHello:
            return kHelloBody;
        case type::kArpAsked:
            return kArpAskedBody;
        case type::kArpReply:
            return kArpReplyBody;
        case type::kEchoResult:
            return kEchoResultBody;
        case type::kRefused:
            return kRefusedBody;
    }
    return 0;
}

// Fields are read in the order the matching Writer overload writes them.
std::optional<Response> ResponseBodyValue(std::uint8_t t, BodyReader b) {
    switch (t) {
        case type::kHello: {
            Hello h;
            h.version = b.u8();
            const std::uint8_t state = b.u8();
            // A hello state beyond LockWrong gives nullopt, which ReadResponse turns into Junk.
            if (state > kLastHelloState) return std::nullopt;
            h.state = HelloState(state);
            h.error = b.u16();
            return h;
        }
        case type::kArpAsked: {
            ArpAsked a;
            a.target = b.ip();
            const auto verdict = ToVerdict(b.u8());
            if (!verdict) return std::nullopt;
            a.verdict = *verdict;
            return a;
        }
        case type::kArpReply: {
            ArpReply a;
            a.sender = b.ip();
            a.mac = b.mac();
            a.arrivalNs = b.u64();
            return a;
        }
        case type::kEchoResult: {
            EchoResult e;
            e.target = b.ip();
            e.id = b.u16();
            e.seq = b.u16();
            const auto verdict = ToVerdict(b.u8());
            if (!verdict) return std::nullopt;
            e.verdict = *verdict;
            e.roundTripUs = b.u32();
            return e;
        }
        case type::kRefused: {
            Refused r;
            r.requestType = b.u8();
            const auto verdict = ToVerdict(b.u8());
            if (!verdict) return std::nullopt;
            r.verdict = *verdict;
            return r;
        }
    }
    return std::nullopt;
}

}  // namespace

Read<Request> ReadRequest(const std::uint8_t* data, std::size_t size) {
    // The size check keeps an empty buffer from having its type byte read.
    Read<Request> r = Frame<Request>(data, size, size > 0 ? RequestBody(data[0]) : 0);
    if (r.status != ReadStatus::Record) return r;
    BodyReader b(data + kHeaderSize);
    // Only the two request types can arrive here as Record, since RequestBody is nonzero for them
    // alone.
    if (r.type == type::kArpRequest) {
        r.value = ArpRequest{b.ip()};
    } else {
        EchoRequest e;
        e.target = b.ip();
        e.id = b.u16();
        e.seq = b.u16();
        e.waitMs = b.u16();
        r.value = e;
    }
    return r;
}

Read<Response> ReadResponse(const std::uint8_t* data, std::size_t size) {
    Read<Response> r = Frame<Response>(data, size, size > 0 ? ResponseBody(data[0]) : 0);
    if (r.status != ReadStatus::Record) return r;
    // Reading starts past the two-byte header.
    r.value = ResponseBodyValue(r.type, BodyReader(data + kHeaderSize));
    // A value out of its range means the two sides do not speak the same protocol.
    if (!r.value) r.status = ReadStatus::Junk;
    return r;
}

// Anything that is not an ArpRequest is written as an EchoRequest.
void Append(std::vector<std::uint8_t>& out, const Request& request) {
    if (const auto* a = std::get_if<ArpRequest>(&request)) {
        // A temporary writer: its constructor appends the header, then the chained call appends
        // the body.
        RecordWriter(out, type::kArpRequest, kArpRequestBody).ip(a->target);
    } else {
        const auto& e = std::get<EchoRequest>(request);
        RecordWriter(out, type::kEchoRequest, kEchoRequestBody)
            .ip(e.target)
            .u16(e.id)
            .u16(e.seq)
            .u16(e.waitMs);
    }
}

void Append(std::vector<std::uint8_t>& out, const Response& response) {
    // Holds one overload per Response alternative, and std::visit calls the one that matches.
    struct Writer {
        std::vector<std::uint8_t>& out;
        void operator()(const Hello& h) {
            RecordWriter(out, type::kHello, kHelloBody)
                .u8(h.version)
                .u8(std::uint8_t(h.state))
                .u16(h.error);
        }
        void operator()(const ArpAsked& a) {
            RecordWriter(out, type::kArpAsked, kArpAskedBody)
                .ip(a.target)
                .u8(std::uint8_t(a.verdict));
        }
        void operator()(const ArpReply& a) {
            RecordWriter(out, type::kArpReply, kArpReplyBody)
                .ip(a.sender)
                .mac(a.mac)
                .u64(a.arrivalNs);
        }
        void operator()(const EchoResult& e) {
            RecordWriter(out, type::kEchoResult, kEchoResultBody)
                .ip(e.target)
                .u16(e.id)
                .u16(e.seq)
                .u8(std::uint8_t(e.verdict))
                .u32(e.roundTripUs);
        }
        void operator()(const Refused& r) {
            RecordWriter(out, type::kRefused, kRefusedBody)
                .u8(r.requestType)
                .u8(std::uint8_t(r.verdict));
        }
    };
    std::visit(Writer{out}, response);
}

}  // namespace zelvarin::netraw
