#pragma once

#include <QDateTime>
#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli compare --scan FILE.ipm --db FILE [--no-ip-check] [--no-mac-check]
// Prints one finding per line; returns 0 without findings, 1 with findings, 2 on an error.
int RunCliCompare(const QStringList& args, std::FILE* out, std::FILE* err);

// zelvarin-cli report --scan FILE.ipm --db FILE --format txt|html --output FILE
//   [--no-ip-check] [--no-mac-check]
// Compares as compare does and writes the findings report; exit codes as compare's.
int RunCliReport(const QStringList& args, std::FILE* out, std::FILE* err);

// The findings as the findings list holds them after a full comparison at `at` (one time
// stamp, one finding per row), written as the TXT or HTML report. Empty text on success.
QString WriteFindingsReport(const QStringList& findings, bool html, const QString& path,
                            const QDateTime& at);

}  // namespace zelvarin
