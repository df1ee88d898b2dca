#pragma once

#include "core/export/export_result.h"

#include <QString>

namespace zelvarin {

// Makes a new, empty file with a unique name in the system's temporary folder for an export
// that the desktop then opens: stem + "-XXXXXX.xlsx". The program never deletes it, since the
// user may save work into it from the spreadsheet program. On success path names the file.
ExportResult NewExportFile(const QString& stem);

}  // namespace zelvarin
