#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli import-scan --scan FILE.ipm --db FILE [--key ip|mac]
//                          [--on-duplicate overwrite|skip]
// Files the scan file's rows into the filing table of FILE (created when missing) and
// prints the summary; returns 0, or 2 on an error.
int RunCliImportScan(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
