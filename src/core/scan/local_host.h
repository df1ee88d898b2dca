#pragma once

#include <QString>

#include <cstddef>

namespace zelvarin {

// flag true: the local host's first IPv4 address in dotted decimal; flag false: the local
// host's name. Empty text when it cannot be found.
QString GetMyIp(bool flag);

// The host name as the status bar shows it: at most the first 50 bytes of `bytes`, up to the
// first zero byte, converted from the system code page, surrounding blanks removed.
QString HostNameText(const char* bytes, std::size_t length);

}  // namespace zelvarin
