/*
 * Checks the sighting history after three scans at 0, 5 and 10 minutes. Each answering address-MAC
 * pair is kept once with a count, a first time and a last time, and is read back by address or by
 * MAC through the store on each engine. Keys are accepted with surrounding blanks, with colons or
 * in lower case.
 */
#include "common/memory_fixture.h"

namespace zelvarin::testing {
namespace {

// Every answering pair once, counted and dated, looked up by address or by MAC.
class SightingStoreTest : public MemoryTest {};

TEST_P(SightingStoreTest, HistoryOfAnAddressOrAMac) {
    scan(0, {Row("10.0.0.1", "02-77-00-00-00-01"), Row("10.0.0.2", "02-77-00-00-00-02")});
    scan(5, {Row("10.0.0.1", "02-77-00-00-00-0a"), Row("10.0.0.4", "02-77-00-00-00-04")});
    scan(10, {Row("10.0.0.1", "02-77-00-00-00-01"), Row("10.0.0.4", "02-77-00-00-00-04", "PC4")});
    struct Case {
        const char* what;
        bool byMac;
        QString key;
        QStringList sightings;  // newest first: "ip mac name xTIMES FIRST-LAST" in minutes
    };
    const Case cases[] = {
        {"an address's pairs, newest first, each counted since it was first seen",
         false,
         "10.0.0.1",
         {"10.0.0.1 02-77-00-00-00-01 PC x2 0-10", "10.0.0.1 02-77-00-00-00-0A PC x1 5-5"}},
        {"an address typed with blanks",
         false,
         " 10.0.0.2 ",
         {"10.0.0.2 02-77-00-00-00-02 PC x1 0-0"}},
        {"a MAC with colons, named as it answered last",
         true,
         "02:77:00:00:00:04",
         {"10.0.0.4 02-77-00-00-00-04 PC4 x2 5-10"}},
        {"a MAC in lower case",
         true,
         "02-77-00-00-00-0a",
         {"10.0.0.1 02-77-00-00-00-0A PC x1 5-5"}},
        {"an address never seen", false, "10.0.0.3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<Sighting> history;
        // A lookup that finds nothing must still succeed, leaving the history empty.
        ASSERT_TRUE(
            (c.byMac ? store().historyOfMac(c.key, history) : store().historyOfIp(c.key, history))
                .ok());
        QStringList seen;
        // Times become whole minutes after kStart, seconds divided by 60.
        for (const Sighting& s : history)
            seen << QStringLiteral("%1 %2 %3 x%4 %5-%6")
                        .arg(s.ip, s.mac, s.name)
                        .arg(s.timesSeen)
                        .arg(kStart.secsTo(s.firstSeen) / 60)
                        .arg(kStart.secsTo(s.lastSeen) / 60);
        EXPECT_EQ(seen, c.sightings);
    }
}

ZELVARIN_ON_BOTH_ENGINES(SightingStoreTest);

}  // namespace
}  // namespace zelvarin::testing
