/*
 * Maps the incident-state, ignore-match and change-kind enums to and from their text names,
 * normalises MAC addresses and prefixes, turns dotted IPv4 text into numbers, and checks and
 * applies ignore rules. CheckedIgnoreRule stores a typed rule in normalised form: MACs in upper
 * case with "-", and addresses in canonical form. IgnoreRuleMatches later compares findings
 * against that form, normalising the finding's MAC the same way and comparing addresses by numeric
 * value. The FromName lookups go through the same name functions, so each enum value has one
 * spelling.
 */
#include "core/memory/memory_rules.h"

#include "core/memory/strict_input.h"

#include <QRegularExpression>
#include <QStringList>

namespace zelvarin {

QString IncidentStateName(IncidentState state) {
    // The switch names every enumerator; the empty string after it covers a value outside the
    // enum.
    switch (state) {
        case IncidentState::Open:
            return QStringLiteral("open");
        case IncidentState::Acknowledged:
            return QStringLiteral("acknowledged");
        case IncidentState::Closed:
            return QStringLiteral("closed");
    }
    return QString();
}

QString IgnoreMatchName(IgnoreMatch match) {
    switch (match) {
        case IgnoreMatch::Mac:
            return QStringLiteral("mac");
        case IgnoreMatch::MacPrefix:
            return QStringLiteral("mac-prefix");
        case IgnoreMatch::Ip:
            return QStringLiteral("ip");
        case IgnoreMatch::IpRange:
            return QStringLiteral("ip-range");
    }
    return QString();
}

QString ChangeKindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::NewMac:
            return QStringLiteral("new-mac");
        case ChangeKind::Gone:
            return QStringLiteral("gone");
        case ChangeKind::MacChanged:
            return QStringLiteral("mac-changed");
        case ChangeKind::FlipFlop:
            return QStringLiteral("flip-flop");
    }
    return QString();
}

namespace {

std::optional<QString> HexPairs(const QString& text, int pairs) {
    // The backreference \1 forces every separator to be the one used first, so a mix of ":" and
    // "-" fails to match; both patterns are anchored.
    static const QRegularExpression kSix(
        QStringLiteral("^[0-9A-Fa-f]{2}([-:])[0-9A-Fa-f]{2}(\\1[0-9A-Fa-f]{2}){4}$"));
    static const QRegularExpression kThree(
        QStringLiteral("^[0-9A-Fa-f]{2}([-:])[0-9A-Fa-f]{2}\\1[0-9A-Fa-f]{2}$"));
    const QString trimmed = text.trimmed();
    // The text is trimmed before matching. For example, " aa:bb:cc " becomes "aa:bb:cc" and, with
    // pairs 3, comes back as "AA-BB-CC".
    if (!(pairs == 6 ? kSix : kThree).match(trimmed).hasMatch()) return std::nullopt;
    QString out = trimmed.toUpper();
    out.replace(u':', u'-');
    return out;
}

}  // namespace

std::optional<QString> NormalizedMac(const QString& text) {
    return HexPairs(text, 6);
}

std::optional<QString> NormalizedMacPrefix(const QString& text) {
    return HexPairs(text, 3);
}

std::optional<quint32> Ipv4Number(const QString& text) {
    // Blanks are trimmed only around the whole address, so a blank inside a field fails the digit
    // check.
    const QStringList fields = text.trimmed().split(u'.');
    if (fields.size() != 4) return std::nullopt;
    quint32 value = 0;
    for (const QString& f : fields) {
        // Each field must hold one to three ASCII digits; leading zeros pass, so "010" reads as
        // 10.
        if (f.isEmpty() || f.size() > 3) return std::nullopt;
        for (QChar c : f)
            if (c < u'0' || c > u'9') return std::nullopt;
        const uint part = f.toUInt();
        if (part > 255) return std::nullopt;
        value = (value << 8) | part;
    }
    return value;
}

std::optional<IgnoreMatch> IgnoreMatchFromName(const QString& name) {
    // Each enumerator is tried against its name; an unknown name, including an empty one, gives
    // nullopt.
    for (IgnoreMatch m :
         {IgnoreMatch::Mac, IgnoreMatch::MacPrefix, IgnoreMatch::Ip, IgnoreMatch::IpRange})
        if (IgnoreMatchName(m) == name) return m;
    return std::nullopt;
}

std::optional<ChangeKind> ChangeKindFromName(const QString& name) {
    for (ChangeKind k :
         {ChangeKind::NewMac, ChangeKind::Gone, ChangeKind::MacChanged, ChangeKind::FlipFlop})
        if (ChangeKindName(k) == name) return k;
    return std::nullopt;
}

bool IsIncidentKind(const QString& kind) {
    // The first four kinds are spelled here; the other two come from shared constants.
    static const QStringList kKinds{QStringLiteral("ip-filed-for-other"),
                                    QStringLiteral("ip-not-assigned"),
                                    QStringLiteral("mac-filed-with-other"),
                                    QStringLiteral("mac-not-filed"),
                                    kExpectedHostDown,
                                    kIpConflict};
    return kKinds.contains(kind);
}

bool IgnoreRuleMatches(const IgnoreRule& rule, const QString& kind, const QString& ip,
                       const QString& mac, const QDate& today) {
    // A rule with an empty kind applies to every kind.
    if (!rule.kind.isEmpty() && rule.kind != kind) return false;
    if (!rule.until.isEmpty()) {
        // until is the last day the rule applies, inclusive; an until that does not parse as an
        // ISO date makes the rule never match.
        const QDate last = QDate::fromString(rule.until, Qt::ISODate);
        if (!last.isValid() || today > last) return false;
    }
    // The finding's MAC is normalised like the rule's stored MAC, so "aa:bb:cc:dd:ee:ff" matches a
    // rule for "AA-BB-CC-DD-EE-FF".
    const QString upperMac = mac.toUpper().replace(u':', u'-');
    switch (rule.match) {
        case IgnoreMatch::Mac:
            return upperMac == rule.first;
        case IgnoreMatch::MacPrefix:
            // The appended "-" makes the stored three-pair prefix match only at a pair boundary of
            // the MAC.
            return upperMac.startsWith(rule.first + u'-');
        case IgnoreMatch::Ip: {
            // By value: a scan writes its prefix as typed in the window, "010" included.
            const auto at = Ipv4Number(ip);
            return at && at == Ipv4Number(rule.first);
        }
        case IgnoreMatch::IpRange: {
            const auto at = Ipv4Number(ip);
            const auto first = Ipv4Number(rule.first);
            const auto last = Ipv4Number(rule.last);
            return at && first && last && *first <= *at && *at <= *last;
        }
    }
    return false;
}

// The rule is taken by value and comes back normalised; on failure, error holds the reason and
// nullopt is returned.
std::optional<IgnoreRule> CheckedIgnoreRule(IgnoreRule rule, QString& error) {
    switch (rule.match) {
        case IgnoreMatch::Mac:
            if (auto mac = NormalizedMac(rule.first)) {
                rule.first = *mac;
            } else {
                error = QStringLiteral("MAC地址格式不对：%1").arg(rule.first);
                return std::nullopt;
            }
            // Single-value matches clear last, so no leftover text is stored with them.
            rule.last.clear();
            break;
        case IgnoreMatch::MacPrefix:
            if (auto prefix = NormalizedMacPrefix(rule.first)) {
                rule.first = *prefix;
            } else {
                error = QStringLiteral("MAC前缀格式不对（应为XX-XX-XX）：%1").arg(rule.first);
                return std::nullopt;
            }
            rule.last.clear();
            break;
        case IgnoreMatch::Ip:
            if (!IsCanonicalIpv4(rule.first, &error)) return std::nullopt;
            rule.last.clear();
            break;
        case IgnoreMatch::IpRange:
            if (!IsCanonicalIpv4(rule.first, &error) || !IsCanonicalIpv4(rule.last, &error))
                return std::nullopt;
            // The comparison relies on IsCanonicalIpv4 having accepted both ends. Equal ends give
            // a one-address range, and a first end above the last is refused.
            if (*Ipv4Number(rule.first) > *Ipv4Number(rule.last)) {
                error = QStringLiteral("IP地址范围不对：%1-%2").arg(rule.first, rule.last);
                return std::nullopt;
            }
            break;
    }
    // The kind is checked only after the address fields, so an address error is reported first.
    if (!rule.kind.isEmpty() && !IsIncidentKind(rule.kind)) {
        error = QStringLiteral("未知的事件类型：%1").arg(rule.kind);
        return std::nullopt;
    }
    // An empty until means the rule never expires; otherwise it must be a strict date.
    if (!rule.until.isEmpty() && !StrictDate(rule.until, &error)) return std::nullopt;
    return rule;
}

}  // namespace zelvarin
