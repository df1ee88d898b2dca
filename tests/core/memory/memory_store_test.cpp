/*
 * Drives MemoryStore through recorded comparisons and scan runs on each engine, and checks the
 * incidents, sightings, change lists and outbox rows it keeps. The fixture opens a recording
 * connection in SetUp. Its compare and scan helpers build a record timed in minutes after kStart,
 * record it, and add the count of incidents the outcome reports as opened to opened_, so tests can
 * count openings across runs. fresh tears down and sets up again, so a case table can start each
 * case on an empty register. The concurrency test gives each thread its own connection.
 */
#include "core/memory/memory_store.h"
#include "common/engine_fixture.h"
#include "common/filing_fixture.h"
#include "common/read_only_folder.h"
#include "core/export/json_lines.h"
#include "core/memory/memory_database.h"
#include "core/memory/memory_json.h"
#include "core/notify/outbox_store.h"
#include "core/vendors/mac_vendors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

namespace zelvarin {
namespace {

using testing::EngineTest;

// All record times are offsets from this moment, so expected firstSeen and lastSeen values are
// kStart plus seconds.
const QDateTime kStart = QDateTime(QDate(2026, 12, 1), QTime(9, 0));

Finding MacNotFiled(const char* ip, const char* mac) {
    return {FindingKind::MacNotFiled, QString::fromLatin1(mac), QString::fromLatin1(ip), QString()};
}

// The filed argument is the MAC the register holds for the address; it is read back as the
// incident's filed field.
Finding IpFiledForOther(const char* ip, const char* mac, const char* filed) {
    return {FindingKind::IpFiledForOther, QString::fromLatin1(mac), QString::fromLatin1(ip),
            QString::fromLatin1(filed)};
}

// The first column is always "1" and the workgroup fixed, so tests vary only address, MAC and
// name.
ScanRow Row(const QString& ip, const QString& mac, const QString& name = "PC") {
    return {QStringLiteral("1"), ip, mac, name, QStringLiteral("WORKGROUP")};
}

// The memory tables on either engine, from one table of cases.
class MemoryStoreTest : public EngineTest {
  public:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped engine or a failed base setup leaves nothing to open, so the connection is
        // opened only once the base fixture is ready.
        if (IsSkipped() || HasFatalFailure()) return;
        const DbResult r = conn_.openForRecording(location());
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
    }
    void TearDown() override {
        conn_.close();
        EngineTest::TearDown();
    }
    // Starts again on an empty register.
    void fresh() {
        TearDown();
        // The SQLite register file is deleted between the two calls so the next SetUp records into
        // a new one; the other engine gets no such step here.
        if (GetParam() == testing::Engine::Sqlite) QFile::remove(location());
        SetUp();
    }
    MemoryStore store() { return conn_.store(); }

    // A comparison run at `minutes` after the start: its findings, and the answering rows it
    // compared (each finding's own row is compared too).
    void compare(int minutes, QVector<Finding> findings, QVector<AddressPair> alsoCompared = {},
                 CompareChecks checks = {}) {
        ComparisonRecord c;
        c.at = kStart.addSecs(minutes * 60);
        c.checks = checks;
        // Each finding's own address pair is added to compared first, so a case listing only
        // findings still counts those hosts as answering.
        for (const Finding& f : findings) c.compared.append({f.ip, f.mac});
        c.compared += alsoCompared;
        c.findings = std::move(findings);
        RecordOutcome outcome;
        const DbResult r = store().recordComparison(c, &outcome);
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
        // Counting openings here lets a test tell a repeated finding, which adds to an existing
        // incident, from one that opens a new one.
        opened_ += outcome.opened.size();
    }
    // An ARP run when `arp` says where its answers came from.
    void scan(int minutes, QVector<ScanRow> rows,
              const QString& range = QStringLiteral("10.0.0.1-20"),
              ArpSource arp = ArpSource::None) {
        ScanRunRecord run;
        run.at = kStart.addSecs(minutes * 60);
        run.rangeKey = range;
        // A run without an ARP source is recorded as a udp137 run and any other as an arp run; the
        // conflict test reads these back from scan_runs.
        run.method = ScanMethodName(arp == ArpSource::None ? ScanMethod::Udp137 : ScanMethod::Arp);
        run.arpSource = arp;
        run.rows = std::move(rows);
        for (int i = 1; i <= 20; ++i) run.coveredIps.append(QStringLiteral("10.0.0.%1").arg(i));
        RecordOutcome outcome;
        const DbResult r = store().recordScan(run, &outcome);
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
        opened_ += outcome.opened.size();
    }
    QVector<Incident> all() {
        QVector<Incident> out;
        EXPECT_TRUE(store().incidents(IncidentFilter::All, out).ok());
        return out;
    }

    MemoryConnection conn_;
    int opened_ = 0;
};

TEST_P(MemoryStoreTest, AFindingSeenTwiceIsOneIncidentSeenTwice) {
    compare(0, {MacNotFiled("10.0.0.5", "02-77-00-00-00-05")});
    // The same finding five minutes later lands on the existing incident: timesSeen becomes 2,
    // lastSeen moves to kStart plus 300 seconds, and opened_ stays 1.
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

TEST_P(MemoryStoreTest, AnAddressClaimedByTwoMacsIsOneIpConflictIncident) {
    FullComparison result;
    // AddIpConflict adds nothing when no other MAC claims the address, so only the second call
    // leaves a detail and a finding text.
    AddIpConflict(result, "10.0.0.7", "00-0A-E4-00-00-07", {});  // one MAC: no conflict
    AddIpConflict(result, "10.0.0.8", "00-0A-E4-00-00-08", {"02-77-00-00-00-08"});
    ASSERT_EQ(result.details.size(), 1);
    EXPECT_EQ(
        result.findings[0],
        QStringLiteral("IP地址冲突：10.0.0.8 由 00-0A-E4-00-00-08 和 02-77-00-00-00-08 同时应答"));
    const QJsonObject finding =
        QJsonDocument::fromJson(FindingJson(result.details[0], kStart)).object();
    EXPECT_EQ(finding["kind"].toString(), "ip-conflict");
    EXPECT_EQ(finding["mac"].toString(), "00-0A-E4-00-00-08");
    // An IP conflict carries no filed MAC, so its JSON field is empty.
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
    AddIpConflict(three, "10.0.0.9", "00-00-00-00-00-01",
                  {"00-00-00-00-00-02", "02-00-00-00-00-03"});
    EXPECT_EQ(three.findings.value(0),
              QStringLiteral("IP地址冲突：10.0.0.9 由 00-00-00-00-00-01 和 "
                             "00-00-00-00-00-02、02-00-00-00-00-03 同时应答"));
    // A MAC whose first octet has the locally administered bit set, such as 02, is reported with
    // the kLocallyAdministered vendor text, both for incidents and for scan rows.
    Incident random = incidents[0];
    random.mac = "02-77-00-00-00-08";
    EXPECT_EQ(QJsonDocument::fromJson(IncidentJson(random)).object()["vendor"].toString(),
              kLocallyAdministered);
    ScanRow row = Row("10.0.0.8", "02-77-00-00-00-08");
    row.otherMacs = {"02-77-00-00-00-09"};
    const QJsonObject rowJson = QJsonDocument::fromJson(ScanRowJson(row)).object();
    EXPECT_EQ(rowJson["vendor"].toString(), kLocallyAdministered);
    EXPECT_EQ(rowJson["other_macs"].toArray(), QJsonArray{"02-77-00-00-00-09"});
    // A silent row still writes other_macs, as an empty array rather than leaving the key out.
    EXPECT_EQ(QJsonDocument::fromJson(ScanRowJson(SilentRow("10.0.0.1"))).object()["other_macs"],
              QJsonArray());
}

// A conflict ends when an ARP run of our own frames hears one MAC for the address, or when the
// MACs still answering make it another conflict. NetBIOS runs hear one machine only, and so
// does the kernel's neighbour table that an ARP run falls back to: they prove nothing.
TEST_P(MemoryStoreTest, ConflictIncidentsCloseWhenOwnArpFramesHearTheAddressSettled) {
    // The first conflict is recorded under low with other as rival; the second is raised under
    // other with third as rival.
    const QString ip = "10.0.0.8", low = "00-0A-E4-00-00-08", other = "02-77-00-00-00-08",
                  third = "02-77-00-00-00-09";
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
    // Falls back to a default Incident when none matches, so the caller's checks fail on a field
    // rather than index into nothing.
    const auto stateOf = [&](const QString& mac) {
        for (const Incident& in : all())
            if (in.kind == "ip-conflict" && in.mac == mac) return in;
        return Incident{};
    };
    const QString range = QStringLiteral("10.0.0.1-20");

    raiseConflict(0, low, {other});
    scan(5, {conflictRow(low, {other})}, range, ArpSource::Helper);  // still two: stays open
    scan(10, {Row(ip, low)});                                        // NetBIOS cannot tell
    scan(12, {Row(ip, low)}, range, ArpSource::NeighbourTable);      // nor can the kernel
    EXPECT_EQ(stateOf(low).state, IncidentState::Open);

    // The own-socket run hears only the rival MAC, which is one MAC for the address, so the
    // incident filed under low closes as corrected.
    scan(15, {Row(ip, other)}, range, ArpSource::OwnSocket);  // one machine left
    EXPECT_EQ(stateOf(low).state, IncidentState::Closed);
    EXPECT_EQ(stateOf(low).reason, kClosedCorrected);

    raiseConflict(20, other, {third});
    // The second conflict is other against third. A helper run hearing low against other is a
    // different pair, so that incident closes even though two MACs still answer.
    scan(25, {conflictRow(low, {other})}, range, ArpSource::Helper);  // a different pair now
    EXPECT_EQ(stateOf(other).state, IncidentState::Closed);

    // Each run is remembered with where its answers came from.
    QSqlQuery q(store().database());
    ASSERT_TRUE(q.exec("SELECT method, arp_source FROM scan_runs ORDER BY id"));
    QStringList runs;
    while (q.next()) runs << q.value(0).toString() + u' ' + q.value(1).toString();
    // NetBIOS runs store an empty arp_source, hence the trailing space after udp137.
    EXPECT_EQ(runs, (QStringList{"arp helper", "udp137 ", "arp neighbour-table", "arp socket",
                                 "arp helper"}));
}

// Each case: what happens after a first run that found MAC ...05 unfiled at 10.0.0.5.
TEST_P(MemoryStoreTest, IncidentLifecycle) {
    struct Case {
        const char* what;
        // Each case gets the fixture and the incident's id, so it can call the store directly or
        // record a later comparison.
        std::function<void(MemoryStoreTest&, qint64 id)> then;
        IncidentState state;
        const char* reason;
    };
    const Finding f = MacNotFiled("10.0.0.5", "02-77-00-00-00-05");
    const AddressPair host{f.ip, f.mac};
    // Only a comparison that ran the MAC check and saw the host answer without the finding
    // corrects it. Acknowledgement survives a repeat sighting, a matching MacPrefix ignore rule
    // closes it at once, and a comparison 31 days on closes it as gone.
    const Case cases[] = {
        {"the host answers without the finding: corrected",
         [&](MemoryStoreTest& t, qint64) { t.compare(5, {}, {host}); }, IncidentState::Closed,
         "corrected"},
        {"the host is silent: stays open", [&](MemoryStoreTest& t, qint64) { t.compare(5, {}); },
         IncidentState::Open, ""},
        {"a comparison without the MAC check corrects nothing",
         [&](MemoryStoreTest& t, qint64) {
             t.compare(5, {}, {host}, {true, false});
         },
         IncidentState::Open, ""},
        {"filed through the incident window",
         [&](MemoryStoreTest& t, qint64 id) { ASSERT_TRUE(t.store().closeAsFiled(id).ok()); },
         IncidentState::Closed, "filed"},
        {"acknowledged, seen again: stays acknowledged",
         [&](MemoryStoreTest& t, qint64 id) {
             ASSERT_TRUE(t.store().acknowledge(id, QStringLiteral("访客")).ok());
             t.compare(5, {f});
         },
         IncidentState::Acknowledged, ""},
        {"acknowledged, then corrected",
         [&](MemoryStoreTest& t, qint64 id) {
             ASSERT_TRUE(t.store().acknowledge(id, QString()).ok());
             t.compare(5, {}, {host});
         },
         IncidentState::Closed, "corrected"},
        {"an ignore rule closes it",
         [&](MemoryStoreTest& t, qint64) {
             IgnoreRule r;
             r.match = IgnoreMatch::MacPrefix;
             r.first = QStringLiteral("02-77-00");
             ASSERT_TRUE(t.store().addIgnoreRule(r).ok());
         },
         IncidentState::Closed, "ignored"},
        {"not seen for 30 days: gone",
         [&](MemoryStoreTest& t, qint64) { t.compare(31 * 24 * 60, {}); }, IncidentState::Closed,
         "gone"},
    };
    // fresh does not reset opened_, so counts accumulate across cases and only state and reason
    // are compared here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        compare(0, {f});
        const auto first = all();
        ASSERT_EQ(first.size(), 1);
        c.then(*this, first[0].id);
        const auto after = all();
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after[0].state, c.state);
        EXPECT_EQ(after[0].reason, QString::fromLatin1(c.reason));
    }
}

TEST_P(MemoryStoreTest, AClosedIncidentOpensAnewWhenTheFindingReturns) {
    const Finding f = IpFiledForOther("10.0.0.7", "02-77-00-00-00-07", "02-77-00-00-00-99");
    compare(0, {f});
    // The host answers without the finding at five minutes, closing the first incident as
    // corrected. The same finding at ten minutes then opens a second incident instead of reopening
    // the first.
    compare(5, {}, {{f.ip, f.mac}});
    compare(10, {f});
    const auto incidents = all();
    ASSERT_EQ(incidents.size(), 2);
    // The list puts the newer, open incident first.
    EXPECT_EQ(incidents[0].state, IncidentState::Open);
    EXPECT_EQ(incidents[0].filed, QStringLiteral("02-77-00-00-00-99"));
    EXPECT_EQ(incidents[1].reason, kClosedCorrected);
    EXPECT_EQ(opened_, 2);
}

TEST_P(MemoryStoreTest, IgnoreRuleUntilADayHoldsThenCountsAgain) {
    IgnoreRule visitor;
    visitor.match = IgnoreMatch::Mac;
    visitor.first = QStringLiteral("02-77-00-00-00-05");
    // until is the ISO date four days after the start. A finding on that day is still ignored and
    // one on day five is not, so the rule includes its last day.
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

TEST_P(MemoryStoreTest, RefusesUnknownAndClosedIncidents) {
    // An id that no incident or rule has is refused, as is acknowledging or filing an incident
    // already closed.
    EXPECT_FALSE(store().acknowledge(42, QString()).ok());
    EXPECT_FALSE(store().removeIgnoreRule(42).ok());
    compare(0, {MacNotFiled("10.0.0.5", "02-77-00-00-00-05")});
    const qint64 id = all()[0].id;
    ASSERT_TRUE(store().closeAsFiled(id).ok());
    EXPECT_FALSE(store().acknowledge(id, QString()).ok());
    EXPECT_FALSE(store().closeAsFiled(id).ok());
}

TEST_P(MemoryStoreTest, MachineExpectedOnlineDownAfterTwoSilentRunsAndBack) {
    // addRecord files the machine while the connection is closed. Its returned id, as a number, is
    // what setExpectedOnline takes.
    conn_.close();
    const QString id = addRecord(QStringLiteral("10.0.0.3"), QStringLiteral("02-77-00-00-00-03"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(conn_.openForRecording(location()).ok());
    ASSERT_TRUE(store().setExpectedOnline(id.toLongLong(), true).ok());
    EXPECT_FALSE(store().setExpectedOnline(id.toLongLong() + 100, true).ok());

    scan(0, {Row("10.0.0.3", "02-77-00-00-00-03")});
    scan(5, {});
    EXPECT_TRUE(all().isEmpty()) << "one silent run is not yet down";
    // Another MAC answering on the address does not count as the machine being up. With the silent
    // run before it this is the second miss, and the expected-host-down incident opens under the
    // filed MAC.
    scan(10, {Row("10.0.0.3", "02-77-00-00-00-99")});  // another machine on its address
    ASSERT_EQ(all().size(), 1);
    EXPECT_EQ(all()[0].kind, kExpectedHostDown);
    EXPECT_EQ(all()[0].mac, QStringLiteral("02-77-00-00-00-03"));
    scan(15, {});
    // A further silent run adds a sighting to the same incident instead of opening another.
    EXPECT_EQ(all()[0].timesSeen, 2);
    // The filed MAC answering again closes it as corrected, and opened_ confirms only one incident
    // was ever opened.
    scan(20, {Row("10.0.0.3", "02-77-00-00-00-03")});
    EXPECT_EQ(all()[0].state, IncidentState::Closed);
    EXPECT_EQ(all()[0].reason, kClosedCorrected);
    EXPECT_EQ(opened_, 1);
}

TEST_P(MemoryStoreTest, SightingsAndChangesBetweenRuns) {
    scan(0, {Row("10.0.0.1", "02-77-00-00-00-01"), Row("10.0.0.2", "02-77-00-00-00-02")});
    QVector<RunChange> changes;
    ASSERT_TRUE(store().latestChanges(changes).ok());
    EXPECT_TRUE(changes.isEmpty()) << "a first run has nothing to compare with";

    scan(5, {Row("10.0.0.1", "02-77-00-00-00-0a"), Row("10.0.0.4", "02-77-00-00-00-04")});
    ASSERT_TRUE(store().latestChanges(changes).ok());
    QStringList seen;
    for (const RunChange& c : changes)
        seen << ChangeKindName(c.kind) + u' ' + c.ip + u' ' + c.mac + u' ' + c.oldMac;
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("gone 10.0.0.2 02-77-00-00-00-02 "),
                                 QStringLiteral("mac-changed 10.0.0.1 02-77-00-00-00-0A "
                                                "02-77-00-00-00-01"),
                                 QStringLiteral("new-mac 10.0.0.1 02-77-00-00-00-0A "),
                                 QStringLiteral("new-mac 10.0.0.4 02-77-00-00-00-04 ")}));

    // The address goes back to its first MAC: a flip-flop.
    scan(10, {Row("10.0.0.1", "02-77-00-00-00-01"), Row("10.0.0.4", "02-77-00-00-00-04")});
    ASSERT_TRUE(store().latestChanges(changes).ok());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, ChangeKind::FlipFlop);
    EXPECT_EQ(changes[0].oldMac, QStringLiteral("02-77-00-00-00-0A"));

    QVector<Sighting> history;
    ASSERT_TRUE(store().historyOfIp(QStringLiteral("10.0.0.1"), history).ok());
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].mac, QStringLiteral("02-77-00-00-00-01"));
    EXPECT_EQ(history[0].timesSeen, 2);
    EXPECT_EQ(history[0].firstSeen, kStart);
    ASSERT_TRUE(store().historyOfMac(QStringLiteral("02:77:00:00:00:04"), history).ok());
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].name, QStringLiteral("PC"));
}

// Sensors recording the same findings at the same moment, each in its own order, on
// connections of their own: every finding is one incident, opened once and counted by all.
TEST_P(MemoryStoreTest, SensorsAtOnceRaiseEachIncidentOnce) {
    constexpr int kSensors = 8;
    const QVector<Finding> findings{MacNotFiled("10.0.0.5", "02-77-00-00-00-05"),
                                    MacNotFiled("10.0.0.6", "02-77-00-00-00-06"),
                                    MacNotFiled("10.0.0.7", "02-77-00-00-00-07")};
    std::atomic<int> opened{0};
    std::mutex mutex;
    QStringList failures;
    std::vector<std::thread> sensors;
    // Eight threads record the same three findings at the same moment, each with its own
    // connection and its own OutboxWriter for a webhook channel.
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
            // Odd-numbered sensors reverse the order, so threads reach the same incidents in
            // different orders.
            if (s % 2) std::reverse(c.findings.begin(), c.findings.end());
            MemoryStore store = conn.store();
            OutboxWriter outbox({}, {QStringLiteral("webhook")});
            store.setOpenedIncidentsWriter(&outbox);
            RecordOutcome outcome;
            const DbResult recorded = store.recordComparison(c, &outcome);
            // opened is atomic because every thread adds to it; failures is guarded by mutex.
            opened += int(outcome.opened.size());
            const std::lock_guard lock(mutex);
            if (!recorded.ok()) failures << recorded.description();
        });
    for (std::thread& t : sensors) t.join();
    EXPECT_EQ(failures, QStringList());
    // Across all sensors exactly three incidents open, and each is counted once per sensor, so
    // timesSeen equals kSensors.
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
            std::vector<OutboxLease> held(queued.size());
            // The scope guard arrives at the latch on every exit, including a failed open, so no
            // sender waits for one that returned early.
            const auto done = qScopeGuard([&] { tried.arrive_and_wait(); });
            if (!conn.openForRecording(location()).ok()) return;
            OutboxStore outbox(conn.store().database());
            for (qsizetype i = 0; i < queued.size(); ++i) {
                OutboxEntry entry;
                const QString owner = QStringLiteral("sender%1").arg(s);
                // A claim counts only when the call succeeds and the lease reports itself held.
                if (outbox.claim(queued[i].id, owner, 120, held[i], entry).ok() && held[i].held())
                    ++claims;
            }
        });
    for (std::thread& t : senders) t.join();
    // With every lease kept until all senders have tried, three counted claims means each queued
    // entry went to exactly one sender.
    EXPECT_EQ(claims, 3);
}

ZELVARIN_ON_BOTH_ENGINES(MemoryStoreTest);

// Creates the database through OpenDB in a temporary folder, then makes the folder read-only. It
// checks that recording is refused with kDbErrReadOnly, that reading opens without memory tables,
// and that the file's bytes are unchanged.
TEST(MemoryReadOnly, AReadOnlyDatabaseIsNeverRecordedInto) {
    testing::ReadOnlyFolder folder;
    if (!folder.unavailable().empty()) GTEST_SKIP() << folder.unavailable();
    SetDatabaseFolder(folder.path());
    ASSERT_TRUE(OpenDB());
    CloseDB();
    SetDatabaseFolder(QString());
    const QString path = folder.filePath(QStringLiteral("ipmac.mdb"));
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_TRUE(folder.makeReadOnly());
    MemoryConnection conn;
    const DbResult refused = conn.openForRecording(path);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.number(), kDbErrReadOnly);
    // Reading the memory of a database never recorded into gives empty lists.
    ASSERT_TRUE(conn.openForReading(path).ok());
    EXPECT_FALSE(conn.store().hasSchema());
    conn.close();
    EXPECT_EQ(bytes(), before);
    folder.makeWritable();
}

}  // namespace
}  // namespace zelvarin
