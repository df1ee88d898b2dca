#pragma once

#include "core/import/workbook_result.h"

#include <QString>

namespace zelvarin {

// The .xls (BIFF) reader on FreeXL. FreeXL gives no formula results (such cells read empty)
// and hands booleans over as the numbers 1 and 0.
WorkbookResult ListXlsSheets(const QString& path);
SheetResult ReadXlsSheet(const QString& path, const QString& sheetName);

}  // namespace zelvarin
