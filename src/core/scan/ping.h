#pragma once

// Ping of a filed address: one ICMP echo, its round-trip time or a timeout, and the texts
// the window shows.

#include "core/scan/echo_transport.h"

#include <QString>

#include <optional>

namespace zelvarin {

constexpr int kPingTimeoutMs = 500;

// The address a ping may be sent to: a strict dotted quad (four decimal parts of one to
// three digits, each at most 255, no sign, blank or leading zero) that also passes the
// record editor's IP rule. Network byte order; nullopt for anything else.
std::optional<quint32> PingTargetAddress(const QString& text);

struct PingOutcome {
    std::optional<int> ms;  // whole milliseconds, rounded down; unset: timeout
    bool noSocket = false;  // no ICMP socket could be opened, so nothing was sent
};

// One echo to `address`, waiting at most `timeoutMs`. An address that is not a strict
// dotted quad is a timeout at once, and nothing is sent. Opens the socket this process can
// use (a datagram socket where allowed, else a raw one) for this ping only.
PingOutcome PingHost(const QString& address, int timeoutMs = kPingTimeoutMs);

// The same over a given transport; a null transport is one that could not be opened.
PingOutcome PingHost(const QString& address, int timeoutMs, EchoTransport* transport);

// "Ping[address]此IP响应时间N毫秒" or "Ping[address]此IP超时".
QString PingMessage(const QString& address, const PingOutcome& outcome);

// What to tell the user, once, when no ICMP socket can be opened.
QString PingUnavailableText();

}  // namespace zelvarin
