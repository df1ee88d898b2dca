#pragma once

#include "cli/command_line.h"
#include "core/scan/scan_walk.h"

#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>

namespace zelvarin {

// zelvarin-cli scan PREFIX FIRST LAST [--method udp137|arp|netbios] [--patient]
//   [--show-silent] [--output FILE.ipm] [--json]
int RunCliScan(const QStringList& args, std::FILE* out, std::FILE* err);

// The scan options scan and check share: --method and --patient.
void AddScanOptions(CommandLine& cl);
// The plan from PREFIX FIRST LAST (the positional arguments from `first` on) and the scan
// options; std::nullopt after a usage error or a bad range (message on err, exit code 2).
std::optional<ScanPlan> ScanPlanFrom(const CommandLine& cl, std::FILE* err, int first = 0);
// Runs the walk on this thread, handing each row over as it comes. The patient UDP 137 scan
// when asked for; silent rows when showSilent. An ARP scan that falls back to the kernel's
// neighbour table says why on err, in one line, as the window does once: before the walk
// when the helper refuses to start, after it when the helper gave up on the way.
ScanOutcome RunCommandLineScan(const ScanPlan& plan, bool patient, bool showSilent,
                               const std::function<void(const ScanRow&)>& onRow, std::FILE* err);

}  // namespace zelvarin
