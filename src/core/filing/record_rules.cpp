/*
 * Text checks for the record editor's IP and MAC fields, plus two text helpers. IsValidIpText
 * splits on dots and hands each part to ParseIpPart, which trims spaces and reads an optional sign
 * and decimal digits. IsValidMacText checks for six groups of two hexadecimal digits. Digits are
 * tested as ASCII code units only, so digits from other scripts fail.
 */
#include "core/filing/record_rules.h"

#include <QStringList>

namespace zelvarin {

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsHexDigit(QChar c) {
    // Compared as UTF-16 code units, so full-width letters and digits are rejected.
    const char16_t u = c.unicode();
    return IsAsciiDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// A decimal number with an optional leading sign, blanks tolerated around it.
bool ParseIpPart(const QString& part, int* value) {
    qsizetype i = 0, end = part.size();
    while (i < end && part[i] == QLatin1Char(' ')) ++i;
    while (end > i && part[end - 1] == QLatin1Char(' ')) --end;
    bool negative = false;
    if (i < end && (part[i] == QLatin1Char('+') || part[i] == QLatin1Char('-'))) {
        negative = part[i] == QLatin1Char('-');
        ++i;
    }
    // An empty part, an all-blank part or a lone sign fails here, as in "1..2.3" or "1. + .2.3".
    if (i == end) return false;
    // IsValidIpText passes only parts of at most three characters, so n stays below 1000.
    int n = 0;
    for (; i < end; ++i) {
        if (!IsAsciiDigit(part[i])) return false;
        n = n * 10 + (part[i].unicode() - u'0');
    }
    *value = negative ? -n : n;
    return true;
}

}  // namespace

bool IsValidIpText(const QString& text) {
    if (!text.contains(QLatin1Char('.'))) return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        int value = 0;
        // The length counts blanks and the sign: " 12" and "-1" pass this test, while "+255" fails
        // it.
        if (part.size() > 3 || part.contains(QLatin1Char(','))) return false;
        if (!ParseIpPart(part, &value) || value >= 256) return false;
    }
    return true;
}

bool IsValidMacText(const QString& text) {
    if (!text.contains(QLatin1Char('-'))) return false;
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 6) return false;
    for (const QString& part : parts)
        if (part.size() != 2 || !IsHexDigit(part[0]) || !IsHexDigit(part[1])) return false;
    return true;
}

QString NormalizedMacText(const QString& text) {
    // Only the case changes: "00-0a-e4-20-53-57" becomes "00-0A-E4-20-53-57".
    return text.toUpper();
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == QLatin1Char(' ')) ++first;
    while (end > first && text[end - 1] == QLatin1Char(' ')) --end;
    // For text made only of spaces, first meets end and an empty string comes back.
    return text.mid(first, end - first);
}

}  // namespace zelvarin
