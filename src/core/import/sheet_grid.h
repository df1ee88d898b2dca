#pragma once

#include "core/import/workbook_result.h"

#include <QHash>
#include <QString>

namespace zelvarin {

// The largest sheet of the .xlsx format; references beyond it are damage, not data.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;
// Values kept, and cells of the finished sheet: bounds the memory a hostile workbook can take.
inline constexpr qint64 kMaxSheetCells = 5'000'000;
// Sheets of one workbook, and the cells all its sheets together declare (an .xls reader
// holds every sheet at once).
inline constexpr qint64 kMaxWorkbookSheets = 10'000;
inline constexpr qint64 kMaxBookCells = 2 * kMaxSheetCells;

// Collects a sheet's cells in any order and builds the Sheet by the reading rules: the header
// is the first row up to its last non-empty cell; data rows run to the last row holding any
// value, in any column; every row is as wide as the header.
class SheetGrid {
  public:
    // row and column count from 0. Empty text is not kept, so a formatted but empty cell
    // counts as empty. A cell given twice keeps its later non-empty value.
    BookStatus Set(int row, int column, const QString& text);
    SheetResult Build() const;

  private:
    static qint64 Key(int row, int column) { return qint64(row) * kMaxSheetColumns + column; }

    QHash<qint64, QString> cells_;
    int headerWidth_ = 0;
    int lastRow_ = -1;
};

}  // namespace zelvarin
