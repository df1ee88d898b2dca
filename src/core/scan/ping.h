#pragma once

// Ping of a filed address: one ICMP echo, its round-trip time or a timeout, and the texts
// the window shows.

#include "core/scan/echo_transport.h"
#include "core/scan/raw_access.h"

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
// dotted quad is a timeout at once, and nothing is sent. Opens what this process can ping
// with (OpenEchoTransport: a datagram socket where allowed, else a raw socket of its own as
// root, else the raw-socket helper) for this ping only.
PingOutcome PingHost(const QString& address, int timeoutMs = kPingTimeoutMs);

// The same over a given transport; a null transport is one that could not be opened.
PingOutcome PingHost(const QString& address, int timeoutMs, EchoTransport* transport);

// "Ping[address]此IP响应时间N毫秒" or "Ping[address]此IP超时".
QString PingMessage(const QString& address, const PingOutcome& outcome);

// What to tell the user, once, when nothing can ping: ICMP datagram sockets are not allowed
// and the raw-socket helper is missing, lacks its capability or fails (`access`, as
// OpenEchoTransport or CheckRawAccess reported it). Without `access` the helper is asked now.
QString PingUnavailableText(const RawAccess& access);
QString PingUnavailableText();

}  // namespace zelvarin
