// The outbox: written with the incident it announces, claimed under a lease, retried later.
#include "common/filing_fixture.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_message.h"
#include "core/notify/outbox_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zelvarin {
namespace {

const QDateTime kAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
const QStringList kTwoChannels{QStringLiteral("mail"), QStringLiteral("webhook")};

Finding Found(FindingKind kind, const char* ip, const char* mac, const char* filed = "") {
    return {kind, QString::fromLatin1(mac), QString::fromLatin1(ip), QString::fromLatin1(filed)};
}

class FailingWriter : public OpenedIncidentsWriter {
  public:
    DbResult write(const QSqlDatabase&, const QVector<Incident>&) override {
        return DbResult::Error(kDbErrGeneric, QStringLiteral("outbox full"));
    }
};

class OutboxTest : public testing::FilingDbTest {
  public:
    void SetUp() override {
        FilingDbTest::SetUp();
        ASSERT_TRUE(OpenDB());
        CloseDB();
        ASSERT_TRUE(conn_.openForRecording(dbPath()).ok());
        ASSERT_TRUE(outbox().ensureSchema().ok());
    }
    void TearDown() override {
        conn_.close();
        FilingDbTest::TearDown();
    }
    OutboxStore outbox() { return OutboxStore(conn_.store().database()); }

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
    QVector<qint64> pending(const QDateTime& now, bool anyTime = false) {
        QVector<qint64> ids;
        EXPECT_TRUE(outbox().pending(now, anyTime, ids).ok());
        return ids;
    }

    MemoryConnection conn_;
};

TEST_F(OutboxTest, OpenedIncidentsQueueOncePerChannelForTheChosenKinds) {
    OutboxWriter all({}, kTwoChannels);
    const QVector<Finding> findings{
        Found(FindingKind::IpFiledForOther, "10.0.0.5", "02-77-00-00-00-05", "02-77-00-00-00-99"),
        Found(FindingKind::MacNotFiled, "10.0.0.5", "02-77-00-00-00-05")};
    ASSERT_TRUE(compare(0, &all, findings).ok());
    ASSERT_TRUE(compare(5, &all, findings).ok());  // seen again: nothing new to say
    const QVector<qint64> ids = pending(kAt.addSecs(600));
    ASSERT_EQ(ids.size(), 4);

    QStringList seen;
    QSet<QString> deliveryIds;
    for (qint64 id : ids) {
        bool claimed = false;
        OutboxEntry e;
        ASSERT_TRUE(outbox().claim(id, "me", kAt, 120, claimed, e).ok());
        ASSERT_TRUE(claimed);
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

TEST_F(OutboxTest, AnOutboxThatCannotBeWrittenKeepsTheIncidentUnopened) {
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

TEST_F(OutboxTest, ALeaseKeepsOtherSendersAwayUntilItRunsOut) {
    ASSERT_TRUE(outbox().addDigest("{}", {QStringLiteral("mail")}, kAt).ok());
    const qint64 id = pending(kAt).value(0);
    bool claimed = false;
    OutboxEntry e;
    ASSERT_TRUE(outbox().claim(id, "window", kAt, 120, claimed, e).ok());
    EXPECT_TRUE(claimed);
    EXPECT_EQ(e.event, kEventDigest);
    ASSERT_TRUE(outbox().claim(id, "cron", kAt.addSecs(119), 120, claimed, e).ok());
    EXPECT_FALSE(claimed);
    // The window died while sending: once its lease ran out, cron may send.
    ASSERT_TRUE(outbox().claim(id, "cron", kAt.addSecs(121), 120, claimed, e).ok());
    EXPECT_TRUE(claimed);
    // The late window's word no longer counts; cron's does, once.
    ASSERT_TRUE(outbox().markDelivered(id, "window", kAt.addSecs(122)).ok());
    EXPECT_EQ(pending(kAt.addSecs(130)).size(), 1);
    ASSERT_TRUE(outbox().markDelivered(id, "cron", kAt.addSecs(122)).ok());
    EXPECT_TRUE(pending(kAt.addSecs(130), true).isEmpty());
    ASSERT_TRUE(outbox().claim(id, "window", kAt.addSecs(400), 120, claimed, e).ok());
    EXPECT_FALSE(claimed);
    OutboxStatus status;
    ASSERT_TRUE(outbox().status(status).ok());
    EXPECT_EQ(status.undelivered, 0);
}

TEST_F(OutboxTest, AFailedAttemptWaitsItsBackoffAndSaysWhy) {
    ASSERT_TRUE(outbox().addDigest("{}", {QStringLiteral("webhook")}, kAt).ok());
    const qint64 id = pending(kAt).value(0);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const QDateTime at = kAt.addSecs(attempt * 1000);
        bool claimed = false;
        OutboxEntry e;
        ASSERT_TRUE(outbox().claim(id, "me", at, 120, claimed, e).ok());
        ASSERT_TRUE(claimed);
        ASSERT_TRUE(outbox().markFailed(id, "me", at, QStringLiteral("refused")).ok());
        const qint64 wait = RetryDelaySeconds(attempt);
        EXPECT_TRUE(pending(at.addSecs(wait - 1)).isEmpty()) << attempt;
        EXPECT_EQ(pending(at.addSecs(wait)).size(), 1) << attempt;
        EXPECT_EQ(pending(at, true).size(), 1) << "a flush tries it whatever its backoff";
    }
    OutboxStatus status;
    ASSERT_TRUE(outbox().status(status).ok());
    EXPECT_EQ(status.undelivered, 1);
    EXPECT_EQ(status.lastError, "refused");

    const struct {
        int attempts;
        qint64 seconds;
    } delays[] = {{1, 60}, {2, 120}, {3, 240}, {5, 960}, {6, 1800}, {40, 1800}};
    for (const auto& d : delays) EXPECT_EQ(RetryDelaySeconds(d.attempts), d.seconds) << d.attempts;
}

}  // namespace
}  // namespace zelvarin
