/*
 * Orders list cells by the kind of their column: numbers, exact text, or dotted IP addresses
 * padded to three digits per part. CompareListTexts compares two texts directly and treats an
 * unreadable cell as equal to anything. MakeListSortKey and CompareListSortKeys read each cell
 * once for sorting many rows, and place unreadable cells last. The per-list functions map a
 * clicked column to its kind.
 */
#include "core/lists/list_compare.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace zelvarin {

namespace {

int Sign(double d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int Sign(int i) {
    return i < 0 ? -1 : (i > 0 ? 1 : 0);
}

// Blanks only, as the lists hold them; other white space is part of the cell.
QString TrimBlanks(const QString& s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s.at(from) == u' ') ++from;
    while (to > from && s.at(to - 1) == u' ') --to;
    return s.mid(from, to - from);
}

bool NumberOf(const QString& text, double* value) {
    bool ok = false;
    // The C locale fixes the decimal point whatever the user's locale is; infinities and NaN are
    // refused as unreadable.
    const double d = QLocale::c().toDouble(TrimBlanks(text), &ok);
    if (!ok || !std::isfinite(d)) return false;
    *value = d;
    return true;
}

int CompareNumbers(const QString& first, const QString& second) {
    QString a = first;
    QString b = second;
    // "$" only counts on the first cell; when it is there both lose their first character.
    if (a.startsWith(u'$')) {
        a.remove(0, 1);
        b.remove(0, 1);
    }
    double x = 0;
    double y = 0;
    // If either cell is unreadable the pair is equal, e.g. "12" against "abc" gives 0.
    if (!NumberOf(a, &x) || !NumberOf(b, &y)) return 0;
    return Sign(x - y);
}

int CompareIps(const QString& first, const QString& second) {
    QString a;
    QString b;
    if (!PaddedIpText(first, &a) || !PaddedIpText(second, &b)) return 0;
    return Sign(a.compare(b, Qt::CaseInsensitive));
}

}  // namespace

bool PaddedIpText(const QString& text, QString* padded) {
    const QStringList parts = TrimBlanks(text).split(u'.');
    if (parts.size() < 4) return false;
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        if (parts[i].size() > 3) return false;
        out.append(parts[i].rightJustified(3, u'0'));
    }
    *padded = out.join(u'.');
    return true;
}

int CompareListTexts(const QString& first, const QString& second, int kind, int direction) {
    int result = 0;
    switch (kind) {
        case kCompareNumber:
            result = CompareNumbers(first, second);
            break;
        case kCompareText:
            result = Sign(first.compare(second, Qt::CaseSensitive));
            break;
        case kCompareIp:
            result = CompareIps(first, second);
            break;
        default:
            break;
    }
    // Any direction other than 1 keeps ascending order.
    return direction == 1 ? -result : result;
}

int FilingListCompareKind(int column) {
    if (column == 0) return kCompareNumber;
    if (column == 1) return kCompareIp;
    return kCompareText;
}

int ScanListCompareKind(int column) {
    return column == 1 ? kCompareIp : kCompareNone;
}

int SheetPreviewCompareKind(int column) {
    if (column == 0 || column == 1) return kCompareNumber;
    if (column == 2) return kCompareIp;
    return kCompareText;
}

ListSortKey MakeListSortKey(const QString& cell, int kind) {
    ListSortKey key;
    switch (kind) {
        case kCompareNumber:
            // Each cell is read on its own here: a "$" cell by its digits. Mixed "$" and plain
            // cells are the one place where this differs from the pairwise rule.
            key.valid = NumberOf(cell.startsWith(u'$') ? cell.mid(1) : cell, &key.number);
            break;
        case kCompareText:
            key.valid = true;
            key.text = cell;
            break;
        case kCompareIp:
            key.valid = PaddedIpText(cell, &key.text);
            // Case folding stands in for the case-insensitive compare that CompareIps uses; an
            // unreadable cell folds to an empty text.
            key.text = key.text.toCaseFolded();
            break;
        default:
            break;
    }
    return key;
}

int CompareListSortKeys(const ListSortKey& a, const ListSortKey& b, int kind) {
    // Valid keys sort before invalid ones, and two invalid keys are equal, whatever the kind.
    if (a.valid != b.valid) return a.valid ? -1 : 1;
    if (!a.valid) return 0;
    if (kind == kCompareNumber) return Sign(a.number - b.number);
    return Sign(a.text.compare(b.text, Qt::CaseSensitive));
}

}  // namespace zelvarin
