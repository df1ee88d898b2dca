/*
 * Decides which list cells hold the searched text and which row the next search stops at. FindKey
 * prepares the text once, and FindNextRow hands each cell, row by row and column by column, to
 * CellMatches together with that key.
 */
#include "core/lists/find_text.h"

namespace zelvarin {

QString FindKey(const QString& text, const FindOptions& options) {
    return options.caseSensitive ? text : text.toUpper();
}

bool CellMatches(const QString& cell, const QString& key, const FindOptions& options) {
    const QString prepared = options.caseSensitive ? cell : cell.toUpper();
    if (options.wholeCell) return prepared == key;
    // An empty cell never matches a partial search, even for an empty key. The key is already
    // upper-cased where case is ignored, so the compare is exact.
    return !prepared.isEmpty() && prepared.contains(key, Qt::CaseSensitive);
}

int FindNextRow(int rowCount, int columnCount, int start,
                const std::function<QString(int, int)>& cell, const QString& text,
                const FindOptions& options) {
    const QString key = FindKey(text, options);
    // A negative start is searched from row 0.
    for (int row = qMax(start, 0); row < rowCount; ++row)
        for (int column = 0; column < columnCount; ++column)
            if (CellMatches(cell(row, column), key, options)) return row;
    return -1;
}

}  // namespace zelvarin
