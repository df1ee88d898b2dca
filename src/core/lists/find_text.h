#pragma once

// The rule of the find window: which cell holds the searched text, and which row the next
// search stops at.

#include <QString>

#include <functional>

namespace zelvarin {

struct FindOptions {
    bool wholeCell = false;      // 全字匹配: the cell must equal the text
    bool caseSensitive = false;  // 区分大小写
};

// The text as the cells are compared with it: upper case unless the search is
// case-sensitive.
QString FindKey(const QString& text, const FindOptions& options);

// Whether a cell matches the prepared key: with wholeCell it equals the key; without, it is
// not empty and contains the key anywhere. Characters compare exactly, after upper-casing
// the cell where the search ignores case.
bool CellMatches(const QString& cell, const QString& key, const FindOptions& options);

// The first row from `start` to the last (0-based) that has a matching cell, its cells
// examined from column 0 to columnCount - 1; -1 when none has.
int FindNextRow(int rowCount, int columnCount, int start,
                const std::function<QString(int row, int column)>& cell, const QString& text,
                const FindOptions& options);

}  // namespace zelvarin
