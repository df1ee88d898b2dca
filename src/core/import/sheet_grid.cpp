/*
 * Gathers cell texts keyed by position and lays them out as a header followed by data rows, each
 * padded to the header's width. A reader calls Set once per cell and then Build once. Both enforce
 * the cell limits, so a workbook that declares or fills too much is refused rather than cut.
 */
#include "core/import/sheet_grid.h"

#include "core/import/cell_text.h"

namespace zelvarin {

namespace {

BookStatus TooLarge() {
    return BookStatus::Error(
        kBookErrTooLarge,
        QStringLiteral("工作表太大：超过 %1 个单元格，无法读取").arg(kMaxSheetCells));
}

}  // namespace

BookStatus SheetGrid::Set(int row, int column, const QString& text) {
    if (row < 0 || row >= kMaxSheetRows || column < 0 || column >= kMaxSheetColumns)
        return BookStatus::Error(kBookErrDamaged,
                                 QStringLiteral("单元格位置超出工作表范围（第 %1 行，第 %2 列）")
                                     .arg(row + 1)
                                     .arg(column + 1));
    // Returning early stores nothing and erases nothing, so an earlier non-empty value at this
    // position stays.
    if (text.isEmpty()) return {};
    // Such a cell could never be written out again: the workbook is refused, not cut.
    if (CellCharCount(text) > kMaxCellChars)
        return BookStatus::Error(
            kBookErrTooLarge,
            QStringLiteral("第 %1 行第 %2 列的单元格超过电子表格单元格能容纳的 %3 个字符，"
                           "工作簿不予导入")
                .arg(row + 1)
                .arg(column + 1)
                .arg(kMaxCellChars));
    // A new position beyond the cap is refused. Replacing the text at a position already held is
    // allowed, since it adds no cell.
    if (cells_.size() >= kMaxSheetCells && !cells_.contains(Key(row, column))) return TooLarge();
    cells_.insert(Key(row, column), text);
    // Only non-empty row-0 cells widen the header. Cells at columns 0 and 3 give width 4, and the
    // gaps read as empty text.
    if (row == 0 && column + 1 > headerWidth_) headerWidth_ = column + 1;
    if (row > lastRow_) lastRow_ = row;
    return {};
}

SheetResult SheetGrid::Build() const {
    SheetResult result;
    const qint64 dataRows = lastRow_ < 1 ? 0 : lastRow_;
    // Every row is padded to the header width, so the finished size is checked, not the cells
    // held. Width 10 with last row 600,000 gives 6,000,000, which is over 5,000,000 and is
    // refused.
    if (dataRows * headerWidth_ > kMaxSheetCells || dataRows > kMaxSheetCells) {
        result.status = TooLarge();
        return result;
    }
    result.sheet.header.reserve(headerWidth_);
    for (int c = 0; c < headerWidth_; ++c) result.sheet.header.append(cells_.value(Key(0, c)));
    result.sheet.rows.reserve(dataRows);
    // Rows 1 to lastRow_ are data, and a sheet with only a header row, or with no cells at all,
    // has none. Cells to the right of the header width are dropped.
    for (int r = 1; r <= dataRows; ++r) {
        QStringList row;
        row.reserve(headerWidth_);
        for (int c = 0; c < headerWidth_; ++c) row.append(cells_.value(Key(r, c)));
        result.sheet.rows.append(row);
    }
    return result;
}

}  // namespace zelvarin
