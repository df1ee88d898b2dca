#include "common/memory_fixture.h"

namespace zelvarin::testing {
namespace {

// A machine expected online: two silent runs in a row that covered its address raise an
// incident, its answer corrects it.
class ExpectedOnlineStoreTest : public MemoryTest {};

TEST_P(ExpectedOnlineStoreTest, DownAfterTwoSilentRunsAndBack) {
    // The fixture's connection is closed while the record is added, then reopened for recording
    // before the store is used.
    conn_.close();
    const QString id = addRecord(QStringLiteral("10.0.0.3"), QStringLiteral("02-77-00-00-00-03"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(conn_.openForRecording(location()).ok());
    ASSERT_TRUE(store().setExpectedOnline(id.toLongLong(), true).ok());
    // An id with no record is refused. Address lookups trim blanks, and an address with no record
    // still returns ok with 0 found.
    EXPECT_FALSE(store().setExpectedOnline(id.toLongLong() + 100, true).ok());
    qint64 found = 0;
    ASSERT_TRUE(store().recordIdOfIp(QStringLiteral(" 10.0.0.3"), found).ok());
    EXPECT_EQ(found, id.toLongLong());
    ASSERT_TRUE(store().recordIdOfIp(QStringLiteral("10.0.0.4"), found).ok());
    EXPECT_EQ(found, 0);

    struct Step {
        const char* what;
        QVector<ScanRow> rows;
        std::optional<QStringList> covered;  // every address of the range unless said
        int silentRuns;
        QString incident;  // "state xTIMES reason", or empty for none
    };
    const Step steps[] = {
        {"it answers", {Row("10.0.0.3", "02-77-00-00-00-03")}, {}, 0, ""},
        {"one silent run is not yet down", {}, {}, 1, ""},
        {"another machine on its address: down",
         {Row("10.0.0.3", "02-77-00-00-00-99")},
         {},
         2,
         "open x1 "},
        {"a run that did not cover its address counts nothing",
         {},
         QStringList{"10.0.0.1"},
         2,
         "open x1 "},
        {"silent again: seen again", {}, {}, 3, "open x2 "},
        {"back: corrected", {Row("10.0.0.3", "02-77-00-00-00-03")}, {}, 0, "closed x2 corrected"},
    };
    // Each step scans 5 minutes after the one before.
    int minutes = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        scan(minutes += 5, s.rows, QStringLiteral("10.0.0.1-20"), ArpSource::None, s.covered);
        QVector<MachineExpectedOnline> machines;
        ASSERT_TRUE(store().expectedOnline(machines).ok());
        ASSERT_EQ(machines.size(), 1);
        EXPECT_EQ(machines[0].ip, QStringLiteral("10.0.0.3"));
        EXPECT_EQ(machines[0].silentRuns, s.silentRuns);
        const auto incidents = all();
        if (s.incident.isEmpty()) {
            EXPECT_TRUE(incidents.isEmpty());
            continue;
        }
        ASSERT_EQ(incidents.size(), 1);
        EXPECT_EQ(incidents[0].kind, kExpectedHostDown);
        EXPECT_EQ(incidents[0].mac, QStringLiteral("02-77-00-00-00-03"));
        EXPECT_EQ(IncidentStateName(incidents[0].state) +
                      QStringLiteral(" x%1 ").arg(incidents[0].timesSeen) + incidents[0].reason,
                  s.incident);
    }
    // Across all six steps the incident was opened only once.
    EXPECT_EQ(opened_, 1);

    // Turning the flag off drops the machine from the list.
    ASSERT_TRUE(store().setExpectedOnline(id.toLongLong(), false).ok());
    QVector<MachineExpectedOnline> machines;
    ASSERT_TRUE(store().expectedOnline(machines).ok());
    EXPECT_TRUE(machines.isEmpty());
}

ZELVARIN_ON_BOTH_ENGINES(ExpectedOnlineStoreTest);

}  // namespace
}  // namespace zelvarin::testing
