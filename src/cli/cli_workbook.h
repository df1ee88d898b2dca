#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli export --db FILE --output FILE.xlsx
// Writes the filing table as the window's workbook export does. Returns 0; 1 for an empty
// table (no file written); 2 on an error, a missing database included.
int RunCliExport(const QStringList& args, std::FILE* out, std::FILE* err);

// zelvarin-cli import --db FILE --workbook FILE.xls|FILE.xlsx [--sheet NAME]
//                     [--key ip|mac] [--on-duplicate overwrite|skip]
// Files every data row holding any value of the sheet (the first by default) into the
// filing table of FILE (created when missing) and prints the summary; returns 0, or 2 when
// the workbook or sheet cannot be read, the sheet is not in the filing layout, or the
// database fails.
int RunCliImport(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin
