/*
 * Checks ignore rules on both engines. Adding a rule closes the open incidents it covers. A rule
 * with a last day silences findings through that day. Rules are listed in the order they were
 * added and can be removed by id only once.
 */
#include "common/memory_fixture.h"

namespace zelvarin::testing {
namespace {

// Rules kept, listed and removed; what they silence, for how long.
class IgnoreRuleStoreTest : public MemoryTest {};

// Builds a rule with empty last, kind and until unless they are given; the first case shows an
// empty kind covering every kind.
IgnoreRule Rule(IgnoreMatch match, const QString& first, const QString& last = QString(),
                const QString& kind = QString(), const QString& until = QString()) {
    IgnoreRule rule;
    rule.match = match;
    rule.first = first;
    rule.last = last;
    rule.kind = kind;
    rule.until = until;
    return rule;
}

TEST_P(IgnoreRuleStoreTest, ANewRuleClosesTheOpenIncidentsItCovers) {
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    struct Case {
        const char* what;
        IgnoreRule rule;
        QStringList stillOpen;
    };
    // The rule that ended yesterday closes nothing, so both addresses stay open.
    const Case cases[] = {
        {"a MAC prefix covers every kind under it", Rule(IgnoreMatch::MacPrefix, "02-77-00"), {}},
        {"a rule for one kind leaves the others",
         Rule(IgnoreMatch::MacPrefix, "02-77-00", QString(), "mac-not-filed"),
         {"10.0.0.7"}},
        {"an address range", Rule(IgnoreMatch::IpRange, "10.0.0.6", "10.0.0.9"), {"10.0.0.5"}},
        {"a rule whose last day has passed",
         Rule(IgnoreMatch::MacPrefix, "02-77-00", {}, {}, yesterday),
         {"10.0.0.5", "10.0.0.7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // Each case starts fresh with two open incidents: the unfiled MAC at .5 and the address
        // filed for another MAC at .7. Closed ones must carry kClosedIgnored, and the open
        // addresses are sorted before comparing.
        compare(0, {MacNotFiled("10.0.0.5", "02-77-00-00-00-05"),
                    IpFiledForOther("10.0.0.7", "02-77-00-00-00-07", "02-77-00-00-00-99")});
        IgnoreRule rule = c.rule;
        ASSERT_TRUE(store().addIgnoreRule(rule).ok());
        EXPECT_GT(rule.id, 0);
        QStringList open;
        for (const Incident& i : all()) {
            if (i.state != IncidentState::Closed)
                open << i.ip;
            else
                EXPECT_EQ(i.reason, kClosedIgnored);
        }
        open.sort();
        EXPECT_EQ(open, c.stillOpen);
    }
}

TEST_P(IgnoreRuleStoreTest, IgnoreRuleUntilADayHoldsThenCountsAgain) {
    IgnoreRule visitor;
    visitor.match = IgnoreMatch::Mac;
    visitor.first = QStringLiteral("02-77-00-00-00-05");
    // The rule ends 4 days after kStart. The runs at 0 and at exactly 4 days raise nothing, while
    // the run at 5 days opens an incident, so the last day itself is still silenced.
    visitor.until = kStart.date().addDays(4).toString(Qt::ISODate);
    ASSERT_TRUE(store().addIgnoreRule(visitor).ok());
    const Finding f = MacNotFiled("10.0.0.5", "02-77-00-00-00-05");
    compare(0, {f});
    compare(4 * 24 * 60, {f});
    EXPECT_TRUE(all().isEmpty());
    compare(5 * 24 * 60, {f});
    ASSERT_EQ(all().size(), 1);
    EXPECT_EQ(all()[0].state, IncidentState::Open);
}

TEST_P(IgnoreRuleStoreTest, RulesAreListedInTheirOrderAndRemovedOnce) {
    IgnoreRule first = Rule(IgnoreMatch::Ip, "10.0.0.5", {}, "mac-not-filed", "2027-01-31");
    first.note = QStringLiteral("打印机");
    IgnoreRule second = Rule(IgnoreMatch::IpRange, "10.0.0.6", "10.0.0.9");
    ASSERT_TRUE(store().addIgnoreRule(first).ok());
    ASSERT_TRUE(store().addIgnoreRule(second).ok());
    QVector<IgnoreRule> rules;
    ASSERT_TRUE(store().ignoreRules(rules).ok());
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].id, first.id);
    EXPECT_EQ(rules[0].match, IgnoreMatch::Ip);
    EXPECT_EQ(rules[0].kind, QStringLiteral("mac-not-filed"));
    EXPECT_EQ(rules[0].until, QStringLiteral("2027-01-31"));
    EXPECT_EQ(rules[0].note, QStringLiteral("打印机"));
    EXPECT_EQ(rules[1].last, QStringLiteral("10.0.0.9"));

    ASSERT_TRUE(store().removeIgnoreRule(first.id).ok());
    // A second removal of the same id and an id never issued are both refused.
    EXPECT_FALSE(store().removeIgnoreRule(first.id).ok());
    EXPECT_FALSE(store().removeIgnoreRule(42).ok());
    ASSERT_TRUE(store().ignoreRules(rules).ok());
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].id, second.id);
}

ZELVARIN_ON_BOTH_ENGINES(IgnoreRuleStoreTest);

}  // namespace
}  // namespace zelvarin::testing
