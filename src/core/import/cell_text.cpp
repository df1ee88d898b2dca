#include "core/import/cell_text.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace zelvarin {

namespace {

QString CharsText(double value, std::chars_format format, bool withFormat) {
    char buffer[64];
    const auto r = withFormat ? std::to_chars(buffer, buffer + sizeof buffer, value, format)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

NumberFormatKind ClassifyBuiltin(int id) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberFormatKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberFormatKind::Time;
    return NumberFormatKind::Number;
}

// Elapsed-time fields such as [h] or [mm] are the only bracketed parts that show a value;
// the others are colours, locales and conditions.
bool IsElapsedField(QStringView inside) {
    if (inside.isEmpty()) return false;
    const QChar first = inside.front().toLower();
    if (first != u'h' && first != u'm' && first != u's') return false;
    for (QChar c : inside)
        if (c.toLower() != first) return false;
    return true;
}

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether text holds "_xHHHH_" at i.
bool IsXmlEscapeAt(const QString& text, qsizetype i) {
    if (text[i] != u'_' || i + 6 >= text.size() || text[i + 1] != u'x' || text[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!IsHexDigit(text[k])) return false;
    return true;
}

QString TwoDigits(qint64 n) {
    return QString::number(n).rightJustified(2, u'0');
}

}  // namespace

QString NumberText(double value) {
    if (value == 0) return QStringLiteral("0");  // also -0
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e21)
        return CharsText(value, std::chars_format::fixed, true);
    return CharsText(value, std::chars_format::general, false);
}

QString BoolText(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

NumberFormatKind ClassifyNumberFormat(int id, QStringView code) {
    if (code.isEmpty()) return ClassifyBuiltin(id);
    bool date = false, month = false, time = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u';') break;  // only the first section, the one for positive numbers
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0) break;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is shown literally or as padding
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0) break;
            if (IsElapsedField(code.sliced(i + 1, end - i - 1))) time = true;
            i = end;
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else if (c == u'm') {
            month = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        }
    }
    if (date || (month && !time)) return NumberFormatKind::Date;
    if (time) return NumberFormatKind::Time;
    return NumberFormatKind::Number;
}

std::optional<QString> SerialDateText(double serial, bool date1904, NumberFormatKind kind) {
    // 2958465 is 9999-12-31 in the 1900 system; nothing later has a four-digit year.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return std::nullopt;
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QString time = TwoDigits(seconds / 3600) + u':' + TwoDigits(seconds / 60 % 60) + u':' +
                         TwoDigits(seconds % 60);
    if (kind == NumberFormatKind::Time && days == 0) return time;

    QString dateText;
    if (date1904) {
        dateText = QDate(1904, 1, 1).addDays(days).toString(u"yyyy-MM-dd");
    } else if (days == 60) {
        dateText = QStringLiteral("1900-02-29");  // the spreadsheet's own leap day, kept as is
    } else {
        // Serial 1 is 1900-01-01, and every serial after the false leap day is one day late.
        const QDate epoch = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
        dateText = epoch.addDays(days).toString(u"yyyy-MM-dd");
    }
    if (dateText.size() != 10) return std::nullopt;
    if (seconds != 0) dateText += u' ' + time;
    return dateText;
}

QString DecodeXmlEscapes(const QString& text) {
    if (!text.contains(u"_x")) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsXmlEscapeAt(text, i)) {
            out += QChar(text.sliced(i + 2, 4).toUShort(nullptr, 16));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString EscapeLiteralXmlEscapes(const QString& text) {
    if (!text.contains(u"_x")) return text;
    QString out;
    out.reserve(text.size() + 7);
    // Only the underscore that opens an escape changes: what follows it is left as text, and
    // a reader takes escapes left to right without overlap, so no new escape appears.
    for (qsizetype i = 0; i < text.size(); ++i)
        out += IsXmlEscapeAt(text, i) ? QStringView(u"_x005F_") : QStringView(text).sliced(i, 1);
    return out;
}

qsizetype CellCharCount(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    return n;
}

}  // namespace zelvarin
