#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli compare --scan FILE.ipm --db FILE [--no-ip-check] [--no-mac-check]
// Prints one finding per line; returns 0 without findings, 1 with findings, 2 on an error.
int RunCliCompare(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
