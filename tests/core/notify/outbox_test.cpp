// The outbox on both engines: written with the incident it announces, claimed by one sender at
// a time whatever the senders' clocks say, retried later, given up on an answer that will not
// change or after its last attempt, and queued again by hand.
#include "common/engine_fixture.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_message.h"
#include "core/notify/outbox_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace zelvarin {
namespace {

using testing::EngineTest;
using testing::RegisterConnection;

const QDateTime kAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
const QStringList kTwoChannels{QStringLiteral("mail"), QStringLiteral("webhook")};
const QStringList kEveryChannel{QStringLiteral("mail"), QStringLiteral("webhook"),
                                QStringLiteral("command")};

Finding Found(FindingKind kind, const char* ip, const char* mac, const char* filed = "") {
    return {kind, QString::fromLatin1(mac), QString::fromLatin1(ip), QString::fromLatin1(filed)};
}

class FailingWriter : public OpenedIncidentsWriter {
  public:
    DbResult write(const QSqlDatabase&, const QVector<Incident>&) override {
        return DbResult::Error(kDbErrGeneric, QStringLiteral("outbox full"));
    }
};

class OutboxTest : public EngineTest {
  public:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (MemoryConnection* c : {&conn_, &other_}) {
            const DbResult r = c->openForRecording(location());
            ASSERT_TRUE(r.ok()) << r.description().toStdString();
        }
    }
    void TearDown() override {
        conn_.close();
        other_.close();
        EngineTest::TearDown();
    }
    // Two senders: each its own connection, as two processes have.
    OutboxStore outbox() { return OutboxStore(conn_.store().database()); }
    OutboxStore otherSender() { return OutboxStore(other_.store().database()); }

    DbResult compare(int minutes, OpenedIncidentsWriter* writer, QVector<Finding> findings) {
        ComparisonRecord c;
        c.at = kAt.addSecs(minutes * 60);
        c.sensor = QStringLiteral("sensor-1");
        for (const Finding& f : findings) c.compared.append({f.ip, f.mac});
        c.findings = std::move(findings);
        MemoryStore store = conn_.store();
        store.setOpenedIncidentsWriter(writer);
        return store.recordComparison(c);
    }
    QVector<qint64> pending(const QDateTime& now, const QStringList& channels = kEveryChannel) {
        QVector<OutboxEntry> due;
        EXPECT_TRUE(outbox().pending(now, channels, due).ok());
        QVector<qint64> ids;
        for (const OutboxEntry& e : due) ids << e.id;
        return ids;
    }
    qint64 queueOne(const QString& channel = QStringLiteral("mail")) {
        EXPECT_TRUE(outbox().addDigest("{}", {channel}, kAt).ok());
        QVector<OutboxEntry> all;
        EXPECT_TRUE(outbox().undelivered(all).ok());
        return all.isEmpty() ? 0 : all.last().id;
    }
    OutboxStatus status() {
        OutboxStatus s;
        EXPECT_TRUE(outbox().status(s).ok());
        return s;
    }
    // Seconds since the epoch on the outbox's clock: the server's, or the one the test gives.
    qint64 clockNow(const QDateTime& given) {
        if (!onPostgres()) return given.toSecsSinceEpoch();
        QSqlQuery q(conn_.store().database());
        EXPECT_TRUE(q.exec("SELECT CAST(EXTRACT(EPOCH FROM now()) AS BIGINT)") && q.next());
        return q.value(0).toLongLong();
    }
    QVariant column(qint64 id, const char* name) {
        QSqlQuery q(conn_.store().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM alert_outbox WHERE id = %2")
                               .arg(QLatin1String(name))
                               .arg(id)) &&
                    q.next());
        return q.value(0);
    }
    // Claims an entry for a sender; whether it got it (the entry in claimed_).
    bool claim(OutboxStore sender, qint64 id, const char* owner, OutboxLease& lease) {
        EXPECT_TRUE(sender.claim(id, QString::fromLatin1(owner), 120, lease, claimed_).ok());
        return lease.held();
    }
    // One attempt that fails: claimed, then marked failed.
    OutboxMark fail(qint64 id, const QDateTime& at, bool permanent,
                    const QString& error = QStringLiteral("refused")) {
        OutboxLease lease;
        EXPECT_TRUE(claim(outbox(), id, "me", lease));
        OutboxMark mark;
        EXPECT_TRUE(outbox().markFailed(lease, at, error, permanent, mark).ok());
        return mark;
    }

    MemoryConnection conn_;
    MemoryConnection other_;
    OutboxEntry claimed_;
};

TEST_P(OutboxTest, OpenedIncidentsQueueOncePerChannelForTheChosenKinds) {
    OutboxWriter all({}, kTwoChannels);
    const QVector<Finding> findings{
        Found(FindingKind::IpFiledForOther, "10.0.0.5", "02-77-00-00-00-05", "02-77-00-00-00-99"),
        Found(FindingKind::MacNotFiled, "10.0.0.5", "02-77-00-00-00-05")};
    ASSERT_TRUE(compare(0, &all, findings).ok());
    ASSERT_TRUE(compare(5, &all, findings).ok());  // seen again: nothing new to say
    const QVector<qint64> ids = pending(kAt.addSecs(600));
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(pending(kAt.addSecs(600), {QStringLiteral("webhook")}).size(), 2)
        << "a sender sees the channels it has";

    QStringList seen;
    QSet<QString> deliveryIds;
    for (qint64 id : ids) {
        OutboxLease lease;
        ASSERT_TRUE(claim(outbox(), id, "me", lease));
        const OutboxEntry& e = claimed_;
        const Incident i = IncidentFromPayload(e.payload);
        seen << e.channel + u' ' + i.kind;
        deliveryIds.insert(e.deliveryId);
        EXPECT_EQ(i.ip, "10.0.0.5");
        EXPECT_EQ(i.sensor, "sensor-1");
        EXPECT_EQ(i.firstSeen, kAt);
        EXPECT_EQ(QJsonDocument::fromJson(e.payload).object()["state"].toString(), "open");
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"mail ip-filed-for-other", "mail mac-not-filed",
                                 "webhook ip-filed-for-other", "webhook mac-not-filed"}));
    EXPECT_EQ(deliveryIds.size(), 4);

    // Only the kinds chosen; no channel set: nothing queued.
    OutboxWriter someKinds({QStringLiteral("mac-not-filed")}, {QStringLiteral("command")});
    OutboxWriter noChannel({}, {});
    ASSERT_TRUE(compare(10, &someKinds,
                        {Found(FindingKind::MacNotFiled, "10.0.0.6", "02-77-00-00-00-06"),
                         Found(FindingKind::IpNotAssigned, "10.0.0.7", "02-77-00-00-00-07")})
                    .ok());
    ASSERT_TRUE(
        compare(10, &noChannel, {Found(FindingKind::MacNotFiled, "10.0.0.8", "02-77-00-00-00-08")})
            .ok());
    EXPECT_EQ(pending(kAt.addSecs(3600)).size(), 5);
}

TEST_P(OutboxTest, AnOutboxThatCannotBeWrittenKeepsTheIncidentUnopened) {
    FailingWriter failing;
    EXPECT_FALSE(
        compare(0, &failing, {Found(FindingKind::MacNotFiled, "10.0.0.5", "02-77-00-00-00-05")})
            .ok());
    QVector<Incident> incidents;
    ASSERT_TRUE(conn_.store().incidents(IncidentFilter::All, incidents).ok());
    EXPECT_TRUE(incidents.isEmpty());
    // The next recording opens it and queues it: nothing was lost.
    OutboxWriter writer({}, {QStringLiteral("mail")});
    ASSERT_TRUE(
        compare(5, &writer, {Found(FindingKind::MacNotFiled, "10.0.0.5", "02-77-00-00-00-05")})
            .ok());
    EXPECT_EQ(pending(kAt.addSecs(600)).size(), 1);
}

TEST_P(OutboxTest, AClaimedEntryStaysWithItsSenderWhateverTheClocks) {
    const qint64 id = queueOne();
    OutboxLease window;
    ASSERT_TRUE(claim(outbox(), id, "window", window));
    EXPECT_EQ(claimed_.event, kEventDigest);
    // Another sender, however far its clock runs ahead, sees the entry due and cannot take it.
    QVector<OutboxEntry> due;
    ASSERT_TRUE(otherSender().pending(kAt.addSecs(180), {"mail"}, due).ok());
    EXPECT_EQ(due.size(), 1);
    OutboxLease cron;
    EXPECT_FALSE(claim(otherSender(), id, "cron", cron));
    if (onPostgres()) {
        // The lease runs on the server's clock.
        const qint64 until = column(id, "lease_until").toLongLong();
        EXPECT_GE(until, clockNow(kAt) + 115);
        EXPECT_LE(until, clockNow(kAt) + 120);
    } else {
        // Sending holds no write lock: a recorder that will not wait at all still writes.
        RegisterConnection recorder(location());
        QSqlQuery q(recorder.db());
        EXPECT_TRUE(q.exec("UPDATE alert_outbox SET payload = payload"))
            << qPrintable(q.lastError().text());
    }

    OutboxMark mark;
    ASSERT_TRUE(outbox().markDelivered(window, kAt, mark).ok());
    EXPECT_TRUE(mark.kept);
    EXPECT_FALSE(window.held());
    EXPECT_FALSE(claim(otherSender(), id, "cron", cron)) << "delivered";
    EXPECT_TRUE(pending(kAt.addSecs(600)).isEmpty());
    EXPECT_EQ(status().waiting, 0);
}

TEST_P(OutboxTest, ASenderThatEndsWithoutMarkingLeavesTheEntryToAnother) {
    const qint64 id = queueOne();
    {
        OutboxLease died;
        ASSERT_TRUE(claim(outbox(), id, "window", died));
    }
    OutboxLease cron;
    if (onPostgres()) {
        // One whose connection dropped may still be sending: its lease keeps others away
        // until it runs out on the server's clock.
        EXPECT_FALSE(claim(otherSender(), id, "cron", cron));
        QSqlQuery q(conn_.store().database());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE alert_outbox SET lease_until = %1 WHERE id = %2")
                               .arg(clockNow(kAt) - 1)
                               .arg(id)));
    }
    EXPECT_TRUE(claim(otherSender(), id, "cron", cron))
        << "on SQLite the lock went with the sender";

    // Had a third sender taken it over meanwhile (as on a server, once a lease ran out while
    // its sender was cut off), the word of the one that lost it would no longer count.
    QSqlQuery q(conn_.store().database());
    ASSERT_TRUE(q.exec(
        QStringLiteral("UPDATE alert_outbox SET lease_owner = 'another' WHERE id = %1").arg(id)));
    OutboxMark mark;
    ASSERT_TRUE(otherSender().markDelivered(cron, kAt, mark).ok());
    EXPECT_FALSE(mark.kept);
    EXPECT_EQ(status().waiting, 1);
}

TEST_P(OutboxTest, AFailedAttemptWaitsItsBackoffAndSaysWhy) {
    const qint64 id = queueOne(QStringLiteral("webhook"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const QDateTime at = kAt.addSecs(attempt * 1000);
        const OutboxMark mark = fail(id, at, false);
        EXPECT_TRUE(mark.kept);
        EXPECT_FALSE(mark.gaveUp);
        const qint64 wait = RetryDelaySeconds(attempt);
        EXPECT_NEAR(column(id, "next_try").toLongLong(), clockNow(at) + wait, 1) << attempt;
        if (!onPostgres()) {
            EXPECT_TRUE(pending(at.addSecs(wait - 1)).isEmpty()) << attempt;
            EXPECT_EQ(pending(at.addSecs(wait)).size(), 1) << attempt;
        }
    }
    EXPECT_TRUE(pending(kAt.addSecs(2000)).isEmpty()) << "not due before its time";
    OutboxStatus s = status();
    EXPECT_EQ(s.waiting, 1);
    EXPECT_EQ(s.givenUp, 0);
    EXPECT_EQ(s.lastError, "refused");

    const struct {
        int attempts;
        qint64 seconds;
    } delays[] = {{1, 60}, {2, 120}, {3, 240}, {5, 960}, {6, 1800}, {40, 1800}};
    for (const auto& d : delays) EXPECT_EQ(RetryDelaySeconds(d.attempts), d.seconds) << d.attempts;
}

TEST_P(OutboxTest, AnAnswerThatWillNotChangeOrTheLastAttemptGivesUpUntilRequeued) {
    const qint64 refused = queueOne(QStringLiteral("mail"));
    const qint64 flaky = queueOne(QStringLiteral("webhook"));
    EXPECT_TRUE(fail(refused, kAt, true, QStringLiteral("550 no such user")).gaveUp);
    QDateTime at = kAt;
    for (int attempt = 1; attempt < kOutboxMaxAttempts; ++attempt, at = at.addSecs(3600))
        ASSERT_FALSE(fail(flaky, at, false).gaveUp) << attempt;
    EXPECT_TRUE(fail(flaky, at, false, QStringLiteral("timed out")).gaveUp);

    EXPECT_TRUE(pending(at.addYears(1)).isEmpty()) << "never tried again by itself";
    OutboxStatus s = status();
    EXPECT_EQ(s.waiting, 0);
    EXPECT_EQ(s.givenUp, 2);
    QVector<OutboxEntry> left;
    ASSERT_TRUE(outbox().undelivered(left).ok());
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(left[0].givenUp());
    EXPECT_EQ(left[0].lastError, "550 no such user");
    EXPECT_EQ(left[0].attempts, 1);
    EXPECT_EQ(left[1].lastError, "timed out");
    EXPECT_EQ(left[1].attempts, kOutboxMaxAttempts);

    // An unknown ID changes nothing; the named one comes back due now, counted afresh.
    QVector<OutboxEntry> requeued;
    QVector<qint64> unknown;
    ASSERT_TRUE(outbox().requeue({refused, 999}, at, requeued, unknown).ok());
    EXPECT_EQ(unknown, QVector<qint64>{999});
    EXPECT_TRUE(requeued.isEmpty());
    EXPECT_EQ(status().givenUp, 2);
    ASSERT_TRUE(outbox().requeue({refused}, at, requeued, unknown).ok());
    ASSERT_EQ(requeued.size(), 1);
    EXPECT_EQ(requeued[0].id, refused);
    EXPECT_EQ(pending(at), QVector<qint64>{refused});
    EXPECT_EQ(column(refused, "attempts").toInt(), 0);
    // Without IDs: every entry given up.
    ASSERT_TRUE(outbox().requeue({}, at, requeued, unknown).ok());
    ASSERT_EQ(requeued.size(), 1);
    EXPECT_EQ(requeued[0].id, flaky);
    s = status();
    EXPECT_EQ(s.waiting, 2);
    EXPECT_EQ(s.givenUp, 0);
}

ZELVARIN_ON_BOTH_ENGINES(OutboxTest);

}  // namespace
}  // namespace zelvarin
