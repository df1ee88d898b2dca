#pragma once

#include <QString>

namespace zelvarin {

// flag true: the local host's first IPv4 address in dotted decimal; flag false: the local
// host's name. Empty text when it cannot be found.
QString GetMyIp(bool flag);

}  // namespace zelvarin
