#pragma once

#include "core/scan/nbstat_codec.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace zelvarin {

// flag true: the local host's first IPv4 address in dotted decimal; flag false: the local
// host's name. Empty text when it cannot be found.
QString GetMyIp(bool flag);

// When the IPv4 address (network byte order) belongs to this machine: the hardware address of
// the Ethernet interface that holds it, when that is up. Nobody answers ARP for our own address and
// the neighbour table has no entry for it, so the scan takes the MAC from here.
std::optional<MacBytes> LocalInterfaceMac(quint32 networkOrder);

// The host name as the status bar shows it: at most the first 50 bytes of `bytes`, up to the
// first zero byte, converted from the system code page, surrounding blanks removed.
QString HostNameText(const char* bytes, std::size_t length);

}  // namespace zelvarin
