#pragma once

#include "cli/command_line.h"
#include "core/import/import_loop.h"

#include <cstdio>
#include <optional>

namespace zelvarin {

// --key ip|mac and --on-duplicate overwrite|skip, which import-scan and import share.
struct ImportChoices {
    MatchKey key = MatchKey::Ip;
    DuplicateTreatment onDuplicate = DuplicateTreatment::Overwrite;
};
void AddImportOptions(CommandLine& cl);
// The choices, or std::nullopt after a usage error (message and usage on err).
std::optional<ImportChoices> ImportChoicesFrom(const CommandLine& cl, std::FILE* err);

// Files the rows into the database at dbPath (created when missing) and says how it went:
// the summary line on out and 0, or the reason on err and 2.
int FileRowsInto(const QString& dbPath, const QVector<ImportRow>& rows, const ImportPlan& plan,
                 std::FILE* out, std::FILE* err);

}  // namespace zelvarin
