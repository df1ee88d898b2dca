#pragma once

#include "nbstat_codec.h"

#include <QtGlobal>

#include <optional>

namespace zelvarin {

// The kernel's resolved hardware address for an IPv4 address (network byte order),
// if its neighbour table holds a usable entry for it.
std::optional<MacBytes> NeighbourMac(quint32 networkOrder);

}  // namespace zelvarin
