#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli scan PREFIX FIRST LAST [--method udp137|arp|netbios] [--show-silent]
//   [--output FILE.ipm]
int RunCliScan(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
