#pragma once

#include <QString>

namespace zelvarin {

// Comparison kinds a sortable list uses for a column.
enum ListCompareKind {
    kCompareNone = 0,  // the column does not sort
    kCompareNumber = 1,
    kCompareText = 2,  // code-unit order, case-sensitive
    kCompareIp = 4,
};

// Compares two cell texts by `kind`, ascending; direction 1 negates. Returns -1, 0 or 1.
// A text that cannot be read for the kind (not a number; not four dotted parts of at most
// three characters) makes the two cells equal.
int CompareListTexts(const QString& first, const QString& second, int kind, int direction = 0);

// "192.168.0.9" → "192.168.000.009"; false when the text is not four or more dotted parts of
// at most three characters each (after trimming blanks).
bool PaddedIpText(const QString& text, QString* padded);

// The kind each sortable list uses for a clicked column (0-based).
int FilingListCompareKind(int column);    // 序号 number, IP地址 IP, the rest exact text
int ScanListCompareKind(int column);      // only IP地址 sorts
int SheetPreviewCompareKind(int column);  // 行号 and the first sheet column number, then IP

// A cell prepared once for sorting many rows: comparing two keys gives what
// CompareListTexts gives for their texts, except that unreadable cells are ordered after
// readable ones so that the sort stays a strict ordering.
struct ListSortKey {
    bool valid = false;
    double number = 0;
    QString text;
};
ListSortKey MakeListSortKey(const QString& cell, int kind);
// Ascending comparison of two keys of the same kind: -1, 0 or 1.
int CompareListSortKeys(const ListSortKey& a, const ListSortKey& b, int kind);

}  // namespace zelvarin
