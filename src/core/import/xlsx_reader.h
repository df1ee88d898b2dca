#pragma once

#include "core/import/workbook_result.h"
#include "core/import/xlsx_package.h"

#include <QString>

namespace zelvarin {

// The .xlsx reader over the parts of a package (a zip file, or parts handed in by a test).
WorkbookResult ListXlsxSheets(PartSource& package);
SheetResult ReadXlsxSheet(PartSource& package, const QString& sheetName);

}  // namespace zelvarin
