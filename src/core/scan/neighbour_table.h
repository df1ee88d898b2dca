#pragma once

#include "core/scan/nbstat_codec.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace zelvarin {

class Rtnetlink;

// One IPv4 entry of the kernel's neighbour table.
struct Neighbour {
    quint32 ip = 0;  // network byte order
    int ifindex = 0;
    // The kernel holds a hardware address it has confirmed or still trusts
    // (reachable, stale, delay, probe, permanent).
    bool resolved = false;
    std::optional<MacBytes> mac;
};

// This network namespace's IPv4 neighbour table, read over rtnetlink. Empty on failure.
std::vector<Neighbour> ReadNeighbourTable(Rtnetlink& link);

// The kernel's resolved hardware address for an IPv4 address (network byte order),
// if its neighbour table holds a usable entry for it.
std::optional<MacBytes> NeighbourMac(quint32 networkOrder);

}  // namespace zelvarin
