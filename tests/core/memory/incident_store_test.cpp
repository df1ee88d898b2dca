/*
 * Checks the incident store on both engines. Repeated findings fold into one counted incident, and
 * address conflicts are raised, written as JSON and closed only by ARP runs that hear the address
 * settled. Each close path leaves its own reason. Parallel sensors and senders, each on its own
 * connection, open every incident once and claim every queued notification once. The fixture's
 * compare and scan take an offset in minutes from kStart.
 */
#include "common/memory_fixture.h"
#include "core/export/json_lines.h"
#include "core/memory/memory_json.h"
#include "core/notify/outbox_store.h"
#include "core/vendors/mac_vendors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

namespace zelvarin::testing {
namespace {

// Incidents raised once, counted, acknowledged, corrected, filed and expired.
class IncidentStoreTest : public MemoryTest {};

// The run 5 minutes later raises the count to 2 and moves lastSeen to kStart + 300 s, while
// firstSeen stays; opened_ counts only newly opened incidents.
TEST_P(IncidentStoreTest, AFindingSeenTwiceIsOneIncidentSeenTwice) {
    compare(0, {MacNotFiled("10.0.0.5", "02-77-00-00-00-05")});
    compare(5, {MacNotFiled("10.0.0.5", "02-77-00-00-00-05")});
    const auto incidents = all();
    ASSERT_EQ(incidents.size(), 1);
    EXPECT_EQ(incidents[0].kind, QStringLiteral("mac-not-filed"));
    EXPECT_EQ(incidents[0].timesSeen, 2);
    EXPECT_EQ(incidents[0].state, IncidentState::Open);
    EXPECT_EQ(incidents[0].firstSeen, kStart);
    EXPECT_EQ(incidents[0].lastSeen, kStart.addSecs(300));
    EXPECT_EQ(opened_, 1);
}
TEST_P(IncidentStoreTest, AnAddressClaimedByTwoMacsIsOneIpConflictIncident) {
    FullComparison result;
    AddIpConflict(result, "10.0.0.7", "00-0A-E4-00-00-07", {});  // one MAC: no conflict
    AddIpConflict(result, "10.0.0.8", "00-0A-E4-00-00-08", {"02-77-00-00-00-08"});
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_EQ(
        result.findings[0],
        QStringLiteral("IP地址冲突：10.0.0.8 由 00-0A-E4-00-00-08 和 02-77-00-00-00-08 同时应答"));
    // The finding JSON names the first MAC as the incident's MAC and leaves filed empty.
    const QJsonObject finding =
        QJsonDocument::fromJson(FindingJson(result.details[0], kStart)).object();
    EXPECT_EQ(finding["kind"].toString(), "ip-conflict");
    EXPECT_EQ(finding["mac"].toString(), "00-0A-E4-00-00-08");
    EXPECT_EQ(finding["filed"].toString(), "");
    compare(0, result.details);
    compare(5, result.details);
    const auto incidents = all();
    ASSERT_EQ(incidents.size(), 1);
    EXPECT_EQ(incidents[0].kind, "ip-conflict");
    EXPECT_EQ(incidents[0].mac, "00-0A-E4-00-00-08");
    EXPECT_EQ(incidents[0].timesSeen, 2);

    // Three claims; the JSON of rows and incidents names the maker.
    FullComparison three;
    // Further MACs after 和 are joined with 、.
    AddIpConflict(three, "10.0.0.9", "00-00-00-00-00-01",
                  {"00-00-00-00-00-02", "02-00-00-00-00-03"});
    EXPECT_EQ(three.findings.value(0),
              QStringLiteral("IP地址冲突：10.0.0.9 由 00-00-00-00-00-01 和 "
                             "00-00-00-00-00-02、02-00-00-00-00-03 同时应答"));
    // A first octet of 02 sets the locally administered bit, so both the incident JSON and the row
    // JSON report kLocallyAdministered as the vendor.
    Incident random = incidents[0];
    random.mac = "02-77-00-00-00-08";
    EXPECT_EQ(QJsonDocument::fromJson(IncidentJson(random)).object()["vendor"].toString(),
              kLocallyAdministered);
    ScanRow row = Row("10.0.0.8", "02-77-00-00-00-08");
    row.otherMacs = {"02-77-00-00-00-09"};
    const QJsonObject rowJson = QJsonDocument::fromJson(ScanRowJson(row)).object();
    EXPECT_EQ(rowJson["vendor"].toString(), kLocallyAdministered);
    EXPECT_EQ(rowJson["other_macs"].toArray(), QJsonArray{"02-77-00-00-00-09"});
    // A silent row still writes other_macs, as an empty array.
    EXPECT_EQ(QJsonDocument::fromJson(ScanRowJson(SilentRow("10.0.0.1"))).object()["other_macs"],
              QJsonArray());
}

// A conflict ends when an ARP run of our own frames hears one MAC for the address, or when the
// MACs still answering make it another conflict. NetBIOS runs hear one machine only, and so
// does the kernel's neighbour table that an ARP run falls back to: they prove nothing.
TEST_P(IncidentStoreTest, ConflictIncidentsCloseWhenOwnArpFramesHearTheAddressSettled) {
    const QString ip = "10.0.0.8", low = "00-0A-E4-00-00-08", other = "02-77-00-00-00-08",
                  third = "02-77-00-00-00-09";
    // conflictRow builds a row answering for the address with extra MACs. stateOf returns the
    // conflict incident keyed by the given MAC, or an empty Incident.
    const auto conflictRow = [&](const QString& mac, QStringList others) {
        ScanRow row = Row(ip, mac);
        row.otherMacs = std::move(others);
        return row;
    };
    const auto raiseConflict = [&](int minutes, const QString& mac, const QStringList& others) {
        FullComparison result;
        AddIpConflict(result, ip, mac, others);
        compare(minutes, result.details);
    };
    const auto stateOf = [&](const QString& mac) {
        for (const Incident& in : all())
            if (in.kind == "ip-conflict" && in.mac == mac) return in;
        return Incident{};
    };
    const QString range = QStringLiteral("10.0.0.1-20");

    // The incident is keyed by low, the first claimant.
    raiseConflict(0, low, {other});
    scan(5, {conflictRow(low, {other})}, range, ArpSource::Helper);  // still two: stays open
    scan(10, {Row(ip, low)});                                        // NetBIOS cannot tell
    scan(12, {Row(ip, low)}, range, ArpSource::NeighbourTable);      // nor can the kernel
    EXPECT_EQ(stateOf(low).state, IncidentState::Open);

    // Only other answers in a run of our own frames, so low's incident closes as corrected even
    // though the MAC left is not low.
    scan(15, {Row(ip, other)}, range, ArpSource::OwnSocket);  // one machine left
    EXPECT_EQ(stateOf(low).state, IncidentState::Closed);
    EXPECT_EQ(stateOf(low).reason, kClosedCorrected);

    raiseConflict(20, other, {third});
    // The helper now hears low and other, not the pair other and third, so other's incident closes
    // as well.
    scan(25, {conflictRow(low, {other})}, range, ArpSource::Helper);  // a different pair now
    EXPECT_EQ(stateOf(other).state, IncidentState::Closed);

    // Each run is remembered with where its answers came from.
    QSqlQuery q(store().database());
    ASSERT_TRUE(q.exec("SELECT method, arp_source FROM scan_runs ORDER BY id"));
    QStringList runs;
    while (q.next()) runs << q.value(0).toString() + u' ' + q.value(1).toString();
    // The NetBIOS run has method udp137 and an empty source, hence its trailing space.
    EXPECT_EQ(runs, (QStringList{"arp helper", "udp137 ", "arp neighbour-table", "arp socket",
                                 "arp helper"}));
}

// Each case: what happens after a first run that found MAC ...05 unfiled at 10.0.0.5.
TEST_P(IncidentStoreTest, IncidentLifecycle) {
    struct Case {
        const char* what;
        std::function<void(MemoryTest&, qint64 id)> then;
        IncidentState state;
        const char* reason;
    };
    const Finding f = MacNotFiled("10.0.0.5", "02-77-00-00-00-05");
    const AddressPair host{f.ip, f.mac};
    // The last case runs 31 days after the first sighting with no finding, past 30 days, and
    // closes the incident as gone.
    const Case cases[] = {
        {"the host answers without the finding: corrected",
         [&](MemoryTest& t, qint64) { t.compare(5, {}, {host}); }, IncidentState::Closed,
         "corrected"},
        {"the host is silent: stays open", [&](MemoryTest& t, qint64) { t.compare(5, {}); },
         IncidentState::Open, ""},
        {"a comparison without the MAC check corrects nothing",
         [&](MemoryTest& t, qint64) {
             // Per the case, these flags make the comparison one without the MAC check, so the
             // host answering closes nothing.
             t.compare(5, {}, {host}, {true, false});
         },
         IncidentState::Open, ""},
        {"filed through the incident window",
         [&](MemoryTest& t, qint64 id) { ASSERT_TRUE(t.store().closeAsFiled(id).ok()); },
         IncidentState::Closed, "filed"},
        {"acknowledged, seen again: stays acknowledged",
         [&](MemoryTest& t, qint64 id) {
             ASSERT_TRUE(t.store().acknowledge(id, QStringLiteral("访客")).ok());
             // Seeing the finding again does not reopen an acknowledged incident.
             t.compare(5, {f});
         },
         IncidentState::Acknowledged, ""},
        {"acknowledged, then corrected",
         [&](MemoryTest& t, qint64 id) {
             ASSERT_TRUE(t.store().acknowledge(id, QString()).ok());
             t.compare(5, {}, {host});
         },
         IncidentState::Closed, "corrected"},
        {"an ignore rule closes it",
         [&](MemoryTest& t, qint64) {
             IgnoreRule r;
             r.match = IgnoreMatch::MacPrefix;
             r.first = QStringLiteral("02-77-00");
             ASSERT_TRUE(t.store().addIgnoreRule(r).ok());
         },
         IncidentState::Closed, "ignored"},
        {"not seen for 30 days: gone", [&](MemoryTest& t, qint64) { t.compare(31 * 24 * 60, {}); },
         IncidentState::Closed, "gone"},
    };
    // Each case starts from a fresh store and a first run at minute 0, then takes its own steps.
    // It must end with exactly one incident in the stated state, with the stated reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        compare(0, {f});
        const auto first = all();
        ASSERT_EQ(first.size(), 1);
        // then receives the id of the one incident the first run opened.
        c.then(*this, first[0].id);
        const auto after = all();
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after[0].state, c.state);
        EXPECT_EQ(after[0].reason, QString::fromLatin1(c.reason));
    }
}

TEST_P(IncidentStoreTest, AClosedIncidentOpensAnewWhenTheFindingReturns) {
    const Finding f = IpFiledForOther("10.0.0.7", "02-77-00-00-00-07", "02-77-00-00-00-99");
    compare(0, {f});
    compare(5, {}, {{f.ip, f.mac}});
    compare(10, {f});
    const auto incidents = all();
    // Index 0 is the reopened incident and index 1 the one the answering host corrected. The
    // returning finding opens a second incident instead of reviving the closed one.
    ASSERT_EQ(incidents.size(), 2);
    EXPECT_EQ(incidents[0].state, IncidentState::Open);
    EXPECT_EQ(incidents[0].filed, QStringLiteral("02-77-00-00-00-99"));
    EXPECT_EQ(incidents[1].reason, kClosedCorrected);
    EXPECT_EQ(opened_, 2);
}

TEST_P(IncidentStoreTest, RefusesUnknownAndClosedIncidents) {
    // 42 names no incident. Once an incident is closed as filed, neither acknowledge nor a second
    // closeAsFiled is accepted.
    EXPECT_FALSE(store().acknowledge(42, QString()).ok());
    compare(0, {MacNotFiled("10.0.0.5", "02-77-00-00-00-05")});
    const qint64 id = all()[0].id;
    ASSERT_TRUE(store().closeAsFiled(id).ok());
    EXPECT_FALSE(store().acknowledge(id, QString()).ok());
    EXPECT_FALSE(store().closeAsFiled(id).ok());
}

// Sensors recording the same findings at the same moment, each in its own order, on
// connections of their own: every finding is one incident, opened once and counted by all.
TEST_P(IncidentStoreTest, SensorsAtOnceRaiseEachIncidentOnce) {
    constexpr int kSensors = 8;
    const QVector<Finding> findings{MacNotFiled("10.0.0.5", "02-77-00-00-00-05"),
                                    MacNotFiled("10.0.0.6", "02-77-00-00-00-06"),
                                    MacNotFiled("10.0.0.7", "02-77-00-00-00-07")};
    std::atomic<int> opened{0};
    std::mutex mutex;
    QStringList failures;
    std::vector<std::thread> sensors;
    // Each thread opens its own connection, and odd sensors reverse the findings so threads insert
    // in different orders.
    for (int s = 0; s < kSensors; ++s)
        sensors.emplace_back([&, s] {
            MemoryConnection conn;
            const DbResult r = conn.openForRecording(location());
            if (!r.ok()) {
                const std::lock_guard lock(mutex);
                failures << r.description();
                return;
            }
            ComparisonRecord c;
            c.at = kStart;
            c.sensor = QStringLiteral("sensor%1").arg(s);
            c.findings = findings;
            if (s % 2) std::reverse(c.findings.begin(), c.findings.end());
            MemoryStore store = conn.store();
            OutboxWriter outbox({}, {QStringLiteral("webhook")});
            // Each store queues notifications for the incidents it opens through its own outbox
            // writer.
            store.setOpenedIncidentsWriter(&outbox);
            RecordOutcome outcome;
            const DbResult recorded = store.recordComparison(c, &outcome);
            // Summed over all threads this must reach 3: each incident is opened by exactly one
            // sensor, while all 8 count it seen.
            opened += int(outcome.opened.size());
            // The lock guards failures, which any thread may append to.
            const std::lock_guard lock(mutex);
            if (!recorded.ok()) failures << recorded.description();
        });
    for (std::thread& t : sensors) t.join();
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(opened, 3);
    const auto incidents = all();
    ASSERT_EQ(incidents.size(), 3);
    for (const Incident& i : incidents) EXPECT_EQ(i.timesSeen, kSensors);

    // One notification queued per incident; senders racing for them claim each one once.
    QVector<OutboxEntry> queued;
    ASSERT_TRUE(OutboxStore(store().database()).undelivered(queued).ok());
    EXPECT_EQ(queued.size(), 3);
    std::atomic<int> claims{0};
    std::vector<std::thread> senders;
    // Every sender holds what it claimed until all have tried, as while sending.
    std::latch tried(kSensors);
    for (int s = 0; s < kSensors; ++s)
        senders.emplace_back([&, s] {
            MemoryConnection conn;
            // held keeps every lease alive until the thread ends after the latch, so no claim is
            // released while another sender is still trying.
            std::vector<OutboxLease> held(queued.size());
            // The guard arrives at the latch on every exit, including a failed open, so the other
            // senders are not left waiting.
            const auto done = qScopeGuard([&] { tried.arrive_and_wait(); });
            if (!conn.openForRecording(location()).ok()) return;
            OutboxStore outbox(conn.store().database());
            for (qsizetype i = 0; i < queued.size(); ++i) {
                OutboxEntry entry;
                const QString owner = QStringLiteral("sender%1").arg(s);
                // A claim counts only when the call succeeds and the lease is held; 3 queued
                // entries must give 3 claims across all 8 senders.
                if (outbox.claim(queued[i].id, owner, 120, held[i], entry).ok() && held[i].held())
                    ++claims;
            }
        });
    for (std::thread& t : senders) t.join();
    EXPECT_EQ(claims, 3);
}

ZELVARIN_ON_BOTH_ENGINES(IncidentStoreTest);

}  // namespace
}  // namespace zelvarin::testing
