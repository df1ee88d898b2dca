/*
 * Validates the five fields of an address range and, when they pass, yields the typed prefix and
 * the two fourth-octet ends. CheckRange applies an ordered rule list and stops at the first
 * failure. RangeFieldsFrom splits a typed prefix into those fields so the same rules judge it.
 */
#include "core/scan/range_check.h"

#include <QStringList>

#include <functional>

namespace zelvarin {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// True only when every character is a digit, comma, plus or minus and at least one digit occurs,
// so an empty field fails here; the three signs pass so later rules can report each by name.
bool OnlyNumberCharacters(const QString& f) {
    bool digit = false;
    for (QChar c : f) {
        if (IsDigit(c))
            digit = true;
        else if (c != u',' && c != u'+' && c != u'-')
            return false;
    }
    return digit;
}

}  // namespace

RangeCheck CheckRange(const RangeFields& fields) {
    // Each check runs over all five fields before the next one starts.
    struct Rule {
        std::function<bool(const QString&)> passes;
        QString message;
    };
    const Rule rules[] = {
        {[](const QString& f) { return f.size() <= 3; }, QStringLiteral("无效的IP地址,IP位大于3.")},
        {OnlyNumberCharacters, QStringLiteral("无效的IP地址,含非数字字符.")},
        {[](const QString& f) { return !f.contains(u','); },
         QStringLiteral("无效的IP地址,含非数字“,”字符.")},
        {[](const QString& f) { return !f.contains(u'+'); },
         QStringLiteral("无效的IP地址,含非数字“+”字符.")},
        {[](const QString& f) { return !f.contains(u'-'); },
         QStringLiteral("无效的IP地址,含非数字“-”字符.")},
        {[](const QString& f) { return f.toInt() <= 255; },
         QStringLiteral("无效的IP地址,含>255数字.")},
    };

    RangeCheck result;
    // Rule by rule, then field by field: for fields {"1a","1234",...} the size message wins,
    // because rule one checks all five fields before rule two ever sees "1a".
    for (const Rule& rule : rules) {
        for (const QString& f : fields) {
            if (!rule.passes(f)) {
                result.message = rule.message;
                return result;
            }
        }
    }
    result.ok = true;
    // Reached only when every rule has passed, so each field here is one to three digits and toInt
    // cannot fail.
    result.prefix = fields[0] + u'.' + fields[1] + u'.' + fields[2] + u'.';
    result.first = fields[3].toInt();
    result.last = fields[4].toInt();
    return result;
}

RangeFields RangeFieldsFrom(const QString& prefix, const QString& first, const QString& last) {
    const QStringList octets = prefix.split(u'.');
    return {octets.value(0), octets.value(1), octets.mid(2).join(u'.'), first, last};
}

}  // namespace zelvarin
