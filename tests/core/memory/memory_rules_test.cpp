/*
 * Table-driven checks of the pure rule helpers: MAC text normalisation, whether an ignore rule
 * matches a finding's kind, address, MAC and day, and the validation CheckedIgnoreRule applies to
 * a typed rule. Each case table pairs an input with its expected outcome. Each loop streams the
 * input or a label into the failure message, so a broken case names itself.
 */
#include "core/memory/memory_rules.h"

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

TEST(MemoryRules, MacTextIsNormalisedOrRefused) {
    // Accepted cases show colon or dash separators, either hex case and surrounding blanks coming
    // out as six upper-case dash-joined pairs. Refused ones cover mixed separators, a missing pair
    // and a non-hex digit.
    const struct {
        const char* in;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"02-77-00-00-00-0a", "02-77-00-00-00-0A"},
        {"02:77:00:00:00:0A", "02-77-00-00-00-0A"},
        {" 02-77-00-00-00-0A ", "02-77-00-00-00-0A"},
        {"02-77:00-00-00-0A", nullptr},  // mixed separators
        {"0277000000 0A", nullptr},
        {"02-77-00-00-00", nullptr},
        {"02-77-00-00-00-0G", nullptr},
    };
    for (const auto& c : cases) {
        // value_or(QString()) makes a wrongly refused input fail as a text mismatch instead of
        // dereferencing an empty optional.
        const auto mac = NormalizedMac(QString::fromLatin1(c.in));
        if (c.out)
            EXPECT_EQ(mac.value_or(QString()), QString::fromLatin1(c.out)) << c.in;
        else
            EXPECT_FALSE(mac) << c.in;
    }
    // A prefix normalises the same way with fewer pairs: 02:77:0a becomes 02-77-0A.
    EXPECT_EQ(NormalizedMacPrefix(QStringLiteral("02:77:0a")).value_or(QString()),
              QStringLiteral("02-77-0A"));
}

TEST(MemoryRules, IgnoreRulesMatchByAddressKindAndDay) {
    const QDate friday(2026, 12, 18);
    // Empty last, kind and until are the defaults, so most cases set only the match type and first
    // value.
    auto rule = [](IgnoreMatch m, const char* first, const char* last = "", const char* kind = "",
                   const char* until = "") {
        IgnoreRule r;
        r.match = m;
        r.first = QString::fromLatin1(first);
        r.last = QString::fromLatin1(last);
        r.kind = QString::fromLatin1(kind);
        r.until = QString::fromLatin1(until);
        return r;
    };
    const struct {
        const char* what;
        IgnoreRule rule;
        const char* kind;
        const char* ip;
        const char* mac;
        QDate day;
        bool matches;
    } cases[] = {
        {"mac", rule(IgnoreMatch::Mac, "02-77-00-00-00-0A"), "mac-not-filed", "10.0.0.1",
         "02-77-00-00-00-0a", friday, true},
        {"other mac", rule(IgnoreMatch::Mac, "02-77-00-00-00-0A"), "mac-not-filed", "10.0.0.1",
         "02-77-00-00-00-0B", friday, false},
        {"prefix", rule(IgnoreMatch::MacPrefix, "02-77-00"), "mac-not-filed", "10.0.0.1",
         "02:77:00:12:34:56", friday, true},
        {"prefix is whole pairs", rule(IgnoreMatch::MacPrefix, "02-77-00"), "mac-not-filed",
         "10.0.0.1", "02-77-01-00-00-00", friday, false},
        {"ip", rule(IgnoreMatch::Ip, "10.0.0.1"), "ip-not-assigned", "10.0.0.1", "", friday, true},
        {"ip is not a prefix", rule(IgnoreMatch::Ip, "10.0.0.1"), "ip-not-assigned", "10.0.0.10",
         "", friday, false},
        {"ip as a scan wrote a prefix typed with leading zeros", rule(IgnoreMatch::Ip, "10.0.0.1"),
         "ip-not-assigned", "010.000.000.1", "", friday, true},
        {"range inside", rule(IgnoreMatch::IpRange, "10.0.0.9", "10.0.1.2"), "ip-not-assigned",
         "10.0.0.200", "", friday, true},
        {"range edge", rule(IgnoreMatch::IpRange, "10.0.0.9", "10.0.1.2"), "ip-not-assigned",
         "10.0.1.2", "", friday, true},
        {"range outside", rule(IgnoreMatch::IpRange, "10.0.0.9", "10.0.1.2"), "ip-not-assigned",
         "10.0.1.3", "", friday, false},
        {"one kind only", rule(IgnoreMatch::Ip, "10.0.0.1", "", "mac-not-filed"), "ip-not-assigned",
         "10.0.0.1", "", friday, false},
        {"until the day, inclusive", rule(IgnoreMatch::Ip, "10.0.0.1", "", "", "2026-12-18"),
         "ip-not-assigned", "10.0.0.1", "", friday, true},
        {"after the day it counts again", rule(IgnoreMatch::Ip, "10.0.0.1", "", "", "2026-12-18"),
         "ip-not-assigned", "10.0.0.1", "", friday.addDays(1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreRuleMatches(c.rule, QString::fromLatin1(c.kind), QString::fromLatin1(c.ip),
                                    QString::fromLatin1(c.mac), c.day),
                  c.matches)
            << c.what;
}

TEST(MemoryRules, TypedRulesAreCheckedAndNormalised) {
    QString error;
    IgnoreRule r;
    r.match = IgnoreMatch::Mac;
    r.first = QStringLiteral("02:77:00:00:00:0a");
    EXPECT_EQ(CheckedIgnoreRule(r, error)->first, QStringLiteral("02-77-00-00-00-0A"));
    // A range whose first address lies above its last, an impossible month in until, and an
    // unknown kind each make CheckedIgnoreRule return nothing. The range case also checks that an
    // error text was written.
    r.match = IgnoreMatch::IpRange;
    r.first = QStringLiteral("10.0.0.9");
    r.last = QStringLiteral("10.0.0.1");
    EXPECT_FALSE(CheckedIgnoreRule(r, error));
    EXPECT_FALSE(error.isEmpty());
    r.last = QStringLiteral("10.0.0.20");
    r.until = QStringLiteral("2026-13-01");
    EXPECT_FALSE(CheckedIgnoreRule(r, error));
    r.until.clear();
    r.kind = QStringLiteral("nonsense");
    EXPECT_FALSE(CheckedIgnoreRule(r, error));
    // Ipv4Number refuses an address with three octets and an octet over 255.
    EXPECT_FALSE(Ipv4Number(QStringLiteral("123.0.0")));
    EXPECT_FALSE(Ipv4Number(QStringLiteral("1.2.3.256")));
}

}  // namespace
}  // namespace zelvarin
