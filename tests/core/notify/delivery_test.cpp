// A pass over the outbox: the channels take turns and a stalled one is passed over, each sender
// tries only its own channels and what is due, and two senders never both deliver a message,
// however their clocks differ.
#include "common/engine_fixture.h"
#include "common/wait_for.h"
#include "core/memory/memory_database.h"
#include "core/notify/channel_turns.h"
#include "core/notify/notify_message.h"
#include "core/notify/notify_sender.h"
#include "core/notify/outbox_store.h"

#include <QFile>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace zelvarin {
namespace {

using testing::EngineTest;

const QString kMail = QStringLiteral("mail");
const QString kHook = QStringLiteral("webhook");
const QString kCommand = QStringLiteral("command");

TEST(ChannelTurns, ChannelsTakeTurnsAndAStalledOneNeverSpendsTheOthersShare) {
    // Ten of each, due in this order; 60 s make a share of 30 s each.
    QList<QPair<QString, qint64>> due;
    for (qint64 id = 1; id <= 10; ++id) due << qMakePair(kMail, id) << qMakePair(kHook, 100 + id);
    ChannelTurns turns(due, 60);
    QStringList order;
    const auto attempt = [&](qint64 ms, bool failed) {
        const QString channel = turns.next();
        if (channel.isEmpty()) return false;
        order << channel + u'#' + QString::number(turns.take(channel));
        turns.spent(channel, ms, failed);
        return true;
    };
    // Mail is slow but gets through: after its share it waits while the webhook has time.
    ASSERT_TRUE(attempt(29000, false));
    ASSERT_TRUE(attempt(100, false));
    ASSERT_TRUE(attempt(2000, false));  // mail's share is used up
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(attempt(100, false));
    EXPECT_EQ(order, (QStringList{"mail#1", "webhook#101", "mail#2", "webhook#102", "webhook#103",
                                  "webhook#104"}));
    // The webhook fails: passed over for the rest of the pass, and mail goes on beyond its share.
    order.clear();
    ASSERT_TRUE(attempt(100, true));
    while (attempt(10, false)) {
    }
    EXPECT_EQ(order.first(), "webhook#105");
    EXPECT_EQ(order.size(), 9) << "mail #3 to #10";
    EXPECT_EQ(order.last(), "mail#10");
    EXPECT_EQ(turns.secondsLeft(30), 30);
    EXPECT_EQ(ChannelTurns({}, 0).next(), "") << "no time: no turn";
    EXPECT_EQ(ChannelTurns(due, 0).secondsLeft(30), 1);
}

// A TCP listener on loopback that takes connections and never says a word, as a stuck relay.
class SilentRelay {
  public:
    SilentRelay() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
            ::listen(fd_, 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size))
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentRelay() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class DeliveryTest : public EngineTest {
  public:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(scratch_.isValid());
        const DbResult r = conn_.openForRecording(location());
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
    }
    void TearDown() override {
        conn_.close();
        EngineTest::TearDown();
    }
    QSqlDatabase db() { return conn_.store().database(); }
    void queue(int count, const QStringList& channels) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(OutboxStore(db())
                            .addDigest(DigestPayload({}, QStringLiteral("s")), channels,
                                       QDateTime::currentDateTime())
                            .ok());
    }
    QVector<OutboxEntry> left() {
        QVector<OutboxEntry> entries;
        EXPECT_TRUE(OutboxStore(db()).undelivered(entries).ok());
        return entries;
    }
    // A command that says it started, takes its time and then keeps what it got (a line).
    QString slowCommand(int seconds) {
        return QStringLiteral("/bin/sh -c \"touch %1; sleep %2; cat >> %3\"")
            .arg(started(), QString::number(seconds), received());
    }
    QString started() const { return scratch_.filePath("started"); }
    QString received() const { return scratch_.filePath("received.jsonl"); }
    int receivedLines() {
        QFile f(received());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    // A pass of a sender of its own (its own thread and connection), as another process.
    std::thread senderThread(NotifySettings settings, DeliveryOptions options,
                             DeliveryReport& report) {
        return std::thread([this, settings, options, &report] {
            MemoryConnection conn;
            report.db = conn.openForRecording(location());
            if (report.db) report = DeliverOutbox(conn.store().database(), settings, {}, options);
        });
    }

    // One message queued, and a sender of its own busy delivering it through a command that
    // takes its time; false when it never got as far as the command.
    bool startBusySender(int seconds, DeliveryReport& report, std::thread& sender) {
        queue(1, {kCommand});
        settings_.command = slowCommand(seconds);
        sender = senderThread(settings_, {}, report);
        return testing::WaitFor([&] { return QFile::exists(started()); }, 20000);
    }

    MemoryConnection conn_;
    QTemporaryDir scratch_;
    NotifySettings settings_;
};

TEST_P(DeliveryTest, AStalledRelayCostsOneAttemptAndTheOtherChannelsGoOn) {
    SilentRelay relay;
    ASSERT_NE(relay.port(), 0);
    queue(10, {kMail, kCommand});
    NotifySettings settings;
    settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:%1").arg(relay.port());
    settings.mailTo = {QStringLiteral("admin@lab.example")};
    settings.command = QStringLiteral("/usr/bin/tee -a ") + received();
    settings.timeoutSeconds = 1;
    const DeliveryReport first = DeliverOutbox(db(), settings, {}, {});
    ASSERT_TRUE(first.db.ok()) << first.db.description().toStdString();
    EXPECT_EQ(first.delivered, 10);
    EXPECT_EQ(receivedLines(), 10);
    EXPECT_EQ(first.failed, 1) << "mail was passed over after its first failure";
    EXPECT_EQ(first.remaining, 10);
    ASSERT_EQ(first.notes.size(), 1);
    EXPECT_TRUE(first.notes[0].startsWith("mail：")) << first.notes[0].toStdString();
    EXPECT_TRUE(first.notes[0].endsWith("；本轮不再尝试此通道"));

    // The next pass tries the mail that is due, not the one that waits its backoff.
    const DeliveryReport second = DeliverOutbox(db(), settings, {}, {});
    EXPECT_EQ(second.failed, 1);
    // A sender without mail leaves the mails alone.
    NotifySettings commandOnly;
    commandOnly.command = settings.command;
    const DeliveryReport third = DeliverOutbox(db(), commandOnly, {}, {});
    EXPECT_EQ(third.delivered + third.failed, 0);
    EXPECT_EQ(third.remaining, 10);
    int attempts = 0;
    for (const OutboxEntry& e : left()) attempts += e.attempts;
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(left()[0].attempts, 1);
    EXPECT_EQ(left()[1].attempts, 1);
}

TEST_P(DeliveryTest, TwoSendersWhoseClocksDifferDeliverAMessageOnce) {
    DeliveryReport first;
    std::thread window;
    const bool sending = startBusySender(2, first, window);
    // A sender whose clock is three minutes ahead finds the message still being delivered.
    DeliveryOptions ahead;
    ahead.clock = [] { return QDateTime::currentDateTime().addSecs(180); };
    DeliveryReport second;
    senderThread(settings_, ahead, second).join();
    window.join();
    ASSERT_TRUE(sending);
    ASSERT_TRUE(first.db.ok()) << first.db.description().toStdString();
    ASSERT_TRUE(second.db.ok()) << second.db.description().toStdString();
    EXPECT_EQ(first.delivered, 1);
    EXPECT_EQ(second.delivered, 0);
    EXPECT_EQ(receivedLines(), 1) << "the message went out once";
    EXPECT_TRUE(left().isEmpty());
}

TEST_P(DeliveryTest, ASenderThatLostItsLeaseSaysSoAndDoesNotCountTheDelivery) {
    DeliveryReport report;
    std::thread window;
    const bool sending = startBusySender(1, report, window);
    // Meanwhile another sender took the entry over (its lease had run out on a server).
    QSqlQuery q(db());
    const bool takenOver = q.exec("UPDATE alert_outbox SET lease_owner = 'another'");
    window.join();
    ASSERT_TRUE(sending);
    ASSERT_TRUE(takenOver);
    ASSERT_TRUE(report.db.ok()) << report.db.description().toStdString();
    EXPECT_EQ(report.delivered, 0);
    EXPECT_EQ(report.leasesLost, 1);
    ASSERT_EQ(report.notes.size(), 1);
    EXPECT_TRUE(report.notes[0].endsWith("（command）已由其他发送者接手：本次送达不计入"))
        << report.notes[0].toStdString();
    EXPECT_EQ(report.remaining, 1) << "the one that holds it marks it";
}

ZELVARIN_ON_BOTH_ENGINES(DeliveryTest);

}  // namespace
}  // namespace zelvarin
