#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli incidents --db FILE [--all] [--json]
// zelvarin-cli incidents ack --db FILE [--note TEXT] ID...
int RunCliIncidents(const QStringList& args, std::FILE* out, std::FILE* err);
// zelvarin-cli history --db FILE (--ip IP | --mac MAC) [--json]
int RunCliHistory(const QStringList& args, std::FILE* out, std::FILE* err);
// zelvarin-cli ignore add|list|remove --db FILE ...
int RunCliIgnore(const QStringList& args, std::FILE* out, std::FILE* err);
// zelvarin-cli expected-online add|remove|list --db FILE [--ip IP]
int RunCliExpectedOnline(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
