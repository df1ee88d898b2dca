#pragma once

#include "core/import/cell_text.h"
#include "core/import/sheet_grid.h"
#include "core/import/workbook_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace zelvarin {

// What a worksheet part's cells are read against.
struct SheetContext {
    const QStringList& sharedStrings;
    const QVector<NumberFormatKind>& cellFormats;  // by the cell's "s" index
    bool date1904 = false;
};

// "B12" -> row 11, column 1 (both from 0). False when malformed or beyond the largest sheet.
bool ParseCellReference(QStringView reference, int* row, int* column);

// Reads the cells of a worksheet part into grid. Cells may come in any order and name their
// place or not (then they follow the previous cell of their row).
BookStatus ParseWorksheet(const QByteArray& xml, const QString& part, const SheetContext& context,
                          SheetGrid* grid);

}  // namespace zelvarin
