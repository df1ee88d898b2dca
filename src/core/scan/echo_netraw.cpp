/*
 * Sends ICMP echoes through the raw-socket helper. Open starts a NetrawChannel for the echo
 * service. echo sends one request record and reads back one result record. OpenEchoTransport
 * prefers a socket of this process and falls back to the helper.
 */
#include "core/scan/echo_netraw.h"

#include "core/scan/echo_socket.h"

#include <algorithm>

namespace zelvarin {

namespace {
// Beyond the echo's own wait: the helper answers at its end, so only a helper that hangs
// takes longer.
constexpr int kAnswerSlackMs = 1000;
}  // namespace

std::unique_ptr<NetrawEchoTransport> NetrawEchoTransport::Open(const QString& helperPath,
                                                               RawAccess* access) {
    RawAccess ignored;
    // Lets the channel report into a local when the caller wants no access details.
    RawAccess& result = access ? *access : ignored;
    result.helperPath = helperPath;
    auto channel = NetrawChannel::Start(helperPath, NetrawService::Echo, &result);
    if (!channel) return nullptr;
    return std::unique_ptr<NetrawEchoTransport>(new NetrawEchoTransport(std::move(channel)));
}

std::optional<std::chrono::nanoseconds> NetrawEchoTransport::echo(quint32 target, quint16 id,
                                                                  quint16 seq, int timeoutMs) {
    // The helper's own wait is clamped to its maximum; this side waits that long plus a second for
    // the helper's answer.
    const auto waitMs = quint16(std::clamp<int>(timeoutMs, 0, netraw::kMaxEchoWaitMs));
    if (!channel_->send(netraw::EchoRequest{target, id, seq, waitMs})) return std::nullopt;
    const auto record = channel_->next(waitMs + kAnswerSlackMs);
    const auto* result = record ? std::get_if<netraw::EchoResult>(&*record) : nullptr;
    // A missing or mismatched record leaves the channel unusable for further requests, so it is
    // abandoned.
    if (!result || result->target != target || result->id != id || result->seq != seq) {
        channel_->abandon();  // hung, or out of step with us
        return std::nullopt;
    }
    // A matching result without a reply is a plain miss; the channel stays in use.
    if (result->verdict != netraw::Verdict::Done) return std::nullopt;
    return std::chrono::microseconds(result->roundTripUs);
}

std::unique_ptr<EchoTransport> OpenEchoTransport(RawAccess* access, const QString& helperPath) {
    if (auto own = OpenEchoSocket()) {
        // Own socket in use: access is reset to its default.
        if (access) *access = RawAccess{};
        return own;
    }
    return NetrawEchoTransport::Open(helperPath.isEmpty() ? NetrawHelperPath() : helperPath,
                                     access);
}

}  // namespace zelvarin
