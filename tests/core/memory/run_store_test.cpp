#include "core/memory/run_store.h"
#include "common/memory_fixture.h"
#include "core/memory/memory_sql.h"

namespace zelvarin::testing {
namespace {

// Renders each change as kind, address, MAC and old MAC separated by blanks. With no old MAC the
// text ends in a blank, which is why expected strings add u' '. Sorting lets expected lists be
// written in plain alphabetical order.
QStringList Described(const QVector<RunChange>& changes) {
    QStringList out;
    for (const RunChange& c : changes)
        out << ChangeKindName(c.kind) + u' ' + c.ip + u' ' + c.mac + u' ' + c.oldMac;
    out.sort();
    return out;
}

// What a run changed against its range's previous run and what the sightings knew, without a
// database: each case is one run over 10.0.0.1-20.
TEST(RunChanges, AgainstThePreviousRunAndTheSightings) {
    const QString a = "02-77-00-00-00-0A", b = "02-77-00-00-00-0B";
    struct Case {
        const char* what;
        bool hadRun;
        QHash<QString, QStringList> before;  // the range's hosts after its previous run
        // knownMacs holds MACs seen at any address. knownPairs holds address-MAC pairs in PairKey
        // form, which the flip-flop case needs to tell a returning MAC from a changed one.
        QSet<QString> knownMacs;
        QSet<QString> knownPairs;
        QVector<ScanRow> rows;
        // Expected descriptions, listed in the order Described's sort yields.
        QStringList changes;
    };
    const Case cases[] = {
        {"a first run of the range: nothing, though every MAC is new",
         false,
         {},
         {},
         {},
         {Row("10.0.0.1", a)},
         {}},
        {"a MAC the sightings never knew is new",
         true,
         {},
         {},
         {},
         {Row("10.0.0.1", a)},
         {"new-mac 10.0.0.1 " + a + u' '}},
        {"a MAC written in lower case is the same MAC",
         true,
         {{"10.0.0.1", {a}}},
         {a},
         {PairKey("10.0.0.1", a)},
         {Row("10.0.0.1", a.toLower())},
         {}},
        {"a MAC known at another address is not new",
         true,
         {},
         {a},
         {PairKey("10.0.0.9", a)},
         {Row("10.0.0.1", a)},
         {}},
        {"another MAC on an address: changed",
         true,
         {{"10.0.0.1", {a}}},
         {a, b},
         {PairKey("10.0.0.1", a), PairKey("10.0.0.2", b)},
         {Row("10.0.0.1", b)},
         {"mac-changed 10.0.0.1 " + b + u' ' + a}},
        {"back to a MAC the address had before: a flip-flop",
         true,
         {{"10.0.0.1", {a}}},
         {a, b},
         {PairKey("10.0.0.1", a), PairKey("10.0.0.1", b)},
         {Row("10.0.0.1", b)},
         {"flip-flop 10.0.0.1 " + b + u' ' + a}},
        {"an address still answering with one of its MACs: no change",
         true,
         {{"10.0.0.1", {a, b}}},
         {a, b},
         {PairKey("10.0.0.1", a), PairKey("10.0.0.1", b)},
         {Row("10.0.0.1", a)},
         {}},
        {"an address that stopped answering: gone, once per MAC",
         true,
         {{"10.0.0.1", {a, b}}},
         {a, b},
         {PairKey("10.0.0.1", a), PairKey("10.0.0.1", b)},
         {SilentRow("10.0.0.1")},
         {"gone 10.0.0.1 " + a + u' ', "gone 10.0.0.1 " + b + u' '}},
        {"a new MAC answering at two addresses is new once",
         true,
         {},
         {},
         {},
         {Row("10.0.0.1", a), Row("10.0.0.2", a), Row("10.0.0.1", a)},
         {"new-mac 10.0.0.1 " + a + u' '}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanRunRecord run;
        run.at = kStart;
        run.rangeKey = QStringLiteral("10.0.0.1-20");
        run.rows = c.rows;
        // With hadRun false nothing is reported at all, as the first case shows, even though its
        // MAC is unknown.
        const RangeBefore before{c.hadRun, c.before};
        const KnownPairs known{c.knownMacs, c.knownPairs};
        EXPECT_EQ(Described(ChangesOfRun(run, AnsweringHosts(run.rows), before, known)), c.changes);
    }
}

// Runs recorded on either engine: the changes of each range's latest run.
class RunStoreTest : public MemoryTest {};

TEST_P(RunStoreTest, ChangesOfEachRangesLatestRun) {
    struct Step {
        const char* what;
        QVector<ScanRow> rows;
        QString range;
        QStringList changes;  // of every range, after this run
    };
    const Step steps[] = {
        {"a first run has nothing to compare with",
         {Row("10.0.0.1", "02-77-00-00-00-01"), Row("10.0.0.2", "02-77-00-00-00-02")},
         "10.0.0.1-20",
         {}},
        {"another MAC, a host gone, a new host",
         {Row("10.0.0.1", "02-77-00-00-00-0a"), Row("10.0.0.4", "02-77-00-00-00-04")},
         "10.0.0.1-20",
         {"gone 10.0.0.2 02-77-00-00-00-02 ",
          "mac-changed 10.0.0.1 02-77-00-00-00-0A 02-77-00-00-00-01",
          "new-mac 10.0.0.1 02-77-00-00-00-0A ", "new-mac 10.0.0.4 02-77-00-00-00-04 "}},
        {"the address goes back to its first MAC: a flip-flop",
         {Row("10.0.0.1", "02-77-00-00-00-01"), Row("10.0.0.4", "02-77-00-00-00-04")},
         "10.0.0.1-20",
         {"flip-flop 10.0.0.1 02-77-00-00-00-01 02-77-00-00-00-0A"}},
        {"another range's first run leaves the first range's changes",
         {Row("10.0.0.1", "02-77-00-00-00-01")},
         "10.0.0.1-10",
         {"flip-flop 10.0.0.1 02-77-00-00-00-01 02-77-00-00-00-0A"}},
    };
    int minutes = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Runs land at 5, 10, 15 and 20 minutes, each under the step's range key.
        scan(minutes += 5, s.rows, s.range);
        QVector<RunChange> changes;
        // Stops the step at once if the read fails, instead of comparing an empty list.
        ASSERT_TRUE(store().latestChanges(changes).ok());
        EXPECT_EQ(Described(changes), s.changes);
    }
}

ZELVARIN_ON_BOTH_ENGINES(RunStoreTest);

}  // namespace
}  // namespace zelvarin::testing
