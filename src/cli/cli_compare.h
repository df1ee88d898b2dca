#pragma once

#include "cli/command_line.h"
#include "core/monitor/comparison.h"

#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace zelvarin {

// zelvarin-cli compare --scan FILE.ipm --db FILE [--no-ip-check] [--no-mac-check] [--json]
// Prints one finding per line; returns 0 without findings, 1 with findings, 2 on an error.
int RunCliCompare(const QStringList& args, std::FILE* out, std::FILE* err);

// zelvarin-cli report --scan FILE.ipm --db FILE --format txt|html --output FILE
//   [--no-ip-check] [--no-mac-check]
// Compares as compare does and writes the findings report; exit codes as compare's.
int RunCliReport(const QStringList& args, std::FILE* out, std::FILE* err);

// The findings as the findings list holds them after a full comparison at `at` (one time
// stamp, one finding per row), written as the TXT or HTML report. Empty text on success.
// The filing table's addresses that a comparison of `scanned` can find, in ID order (the
// order of a freshly filled filing list): a large register is not read whole. The file is
// opened read-only: a shell command must never create or change a database.
std::optional<QVector<AddressPair>> LoadFilingRows(const QString& path,
                                                   const QVector<AddressPair>& scanned,
                                                   QString& error);

// Whether the filing table at `path` can be read (the file, or the server, holds it), without
// reading a row; why not in `error`.
bool FilingTableReadable(const QString& path, QString& error);

// --no-ip-check and --no-mac-check, and what they ask for.
void AddCheckOptions(CommandLine& cl);
CompareChecks ChecksFrom(const CommandLine& cl);
// One finding per line, as its text or as a JSON object.
void PrintFindings(const FullComparison& result, bool json, std::FILE* out);

QString WriteFindingsReport(const QStringList& findings, bool html, const QString& path,
                            const QDateTime& at);

}  // namespace zelvarin
