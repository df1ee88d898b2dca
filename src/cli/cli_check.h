#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli check PREFIX FIRST LAST --db FILE [--method udp137|arp|netbios] [--patient]
//   [--no-ip-check] [--no-mac-check] [--report FILE [--format txt|html]] [--json]
//   [--no-record] [--no-notify] [--config FILE]
// Scans, compares with the filing table (read-only) and prints the findings; the scan's
// summary goes to stderr. Exit 0 without findings, 1 with findings, 2 on an error.
int RunCliCheck(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
