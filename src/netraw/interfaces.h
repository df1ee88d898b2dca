#pragma once

#include "netraw/connected_subnets.h"

#include <optional>
#include <vector>

namespace zelvarin::netraw {

// This host's IPv4 addresses with their interfaces, read from the kernel over rtnetlink
// (no privilege needed). nullopt when the kernel could not be asked.
std::optional<std::vector<LocalAddress>> ReadLocalAddresses();

}  // namespace zelvarin::netraw
