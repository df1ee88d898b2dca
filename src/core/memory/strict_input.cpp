/*
 * Checks typed addresses and days strictly and returns the reason for refusing them, not a
 * corrected value. DottedDecimalFault splits on dots and hands each part to FieldFault, stopping
 * at the first fault. IsCanonicalIpv4 is that check with four fields, plus the user-facing
 * message. StrictDate checks the written form first and then the calendar.
 */
#include "core/memory/strict_input.h"

#include <QRegularExpression>
#include <QStringList>

namespace zelvarin {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The fault of one field; `at` names it ("第2段") where there are several.
QString FieldFault(const QString& field, const QString& at) {
    // With at "第2段" and field "03", named becomes 第2段“03”. An empty field is reported by at alone,
    // since there is nothing to quote.
    const QString named = at.isEmpty() ? QString() : at + u'“' + field + u'”';
    if (field.isEmpty()) return at + QStringLiteral("为空");
    for (QChar c : field)
        if (!IsDigit(c)) return named + QStringLiteral("含非数字字符");
    // The checks run in order: non-digits, then a leading zero, then magnitude. Testing the length
    // before toInt means "1000" or a very long digit run is refused without relying on the
    // conversion.
    if (field.size() > 1 && field.front() == u'0') return named + QStringLiteral("有前导零");
    if (field.size() > 3 || field.toInt() > 255) return named + QStringLiteral("大于255");
    return QString();
}

}  // namespace

QString DottedDecimalFault(const QString& text, int fields) {
    if (text.isEmpty()) return QStringLiteral("为空");
    for (QChar c : text)
        if (c.isSpace()) return QStringLiteral("含空白字符");
    const QStringList parts = text.split(u'.');
    // split keeps empty parts, so "1..2.3" has four parts and is refused at its empty second one,
    // not for its count.
    if (parts.size() != fields) return QStringLiteral("应为%1段用“.”分隔的十进制数").arg(fields);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString at = fields == 1 ? QString() : QStringLiteral("第%1段").arg(i + 1);
        if (QString fault = FieldFault(parts[i], at); !fault.isEmpty()) return fault;
    }
    return QString();
}

bool IsCanonicalIpv4(const QString& text, QString* refusal) {
    const QString fault = DottedDecimalFault(text, 4);
    if (fault.isEmpty()) return true;
    *refusal = QStringLiteral("IP地址格式不对：%1（%2）").arg(text, fault);
    return false;
}

std::optional<QDate> StrictDate(const QString& text, QString* refusal) {
    static const QRegularExpression kForm(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    // The pattern forces zero-padded 4-2-2 digits. fromString then rejects days the calendar
    // lacks, such as a February 30th.
    if (!kForm.match(text).hasMatch()) {
        *refusal = QStringLiteral("日期格式不对（应为YYYY-MM-DD）：%1").arg(text);
        return std::nullopt;
    }
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        *refusal = QStringLiteral("日期不存在：%1").arg(text);
        return std::nullopt;
    }
    return day;
}

}  // namespace zelvarin
