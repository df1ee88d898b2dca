#pragma once

#include "core/import/workbook_result.h"

#include <QByteArrayView>
#include <QString>

namespace zelvarin {

// What the sheets of an .xls workbook declare about their size, read from the BIFF records
// of the compound file's Workbook (or Book) stream without handing the file to FreeXL, which
// allocates every declared cell of every sheet when it opens a workbook.
struct XlsDeclaredSize {
    BookStatus status;
    qint64 sheets = 0;  // sheet entries of the workbook globals
    qint64 cells = 0;   // the cells all dimension records together declare
};

// file: the whole file, an OLE2 compound file. path names it in messages.
XlsDeclaredSize ReadXlsDeclaredSize(QByteArrayView file, const QString& path);

}  // namespace zelvarin
