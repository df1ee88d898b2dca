#pragma once

#include "core/import/workbook_result.h"

#include <QString>

#include <functional>

class QObject;

namespace zelvarin {

// One read of a workbook for the import window: its sheet list and first sheet, or one
// named sheet.
struct WorkbookReading {
    QString path;
    bool listSheets = false;  // list the sheets, then read the first one
    QString sheetName;        // the sheet to read; with listSheets, set to the first sheet
    WorkbookResult book;      // with listSheets
    bool sheetRead = false;   // whether `sheet` holds a read (a blank name is never read)
    SheetResult sheet;
};

// Reads off the window's thread, so that a sheet of many thousand rows leaves the window
// answering. `done` runs on the application's main thread with the finished reading,
// unless `receiver` is gone by then.
void ReadWorkbookInBackground(WorkbookReading reading, QObject* receiver,
                              std::function<void(const WorkbookReading&)> done);

}  // namespace zelvarin
