// zelvarin-cli check and notify against a real SMTP server and HTTP(S) receiver that the test
// starts on loopback inside the lab's namespace: once per incident, nothing lost.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/memory/memory_database.h"
#include "core/monitor/comparison.h"
#include "core/notify/outbox_store.h"
#include "netlab/netlab.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/run_cli.h"

#include <memory>

#include <sys/stat.h>

namespace zelvarin {
namespace {

using testing::CliRun;
using testing::RunCli;

// Ports the receiver script is told to use: a working SMTP server, one that accepts connections
// and never answers, plain HTTP, HTTPS when given a certificate, and an SMTP server that offers
// STARTTLS.
constexpr int kSmtpPort = 2525;
constexpr int kSilentPort = 2526;
constexpr int kHttpPort = 8080;
constexpr int kHttpsPort = 8443;
constexpr int kStartTlsPort = 2527;
// SetUp files kIp with kFiledMac, so when the scanned host shows kMac, one check opens two
// incidents: the MAC is not filed, and the IP is filed for another MAC.
const QString kIp = QStringLiteral("10.77.0.11");
const QString kMac = QStringLiteral("02-77-00-00-00-0B");
const QString kFiledMac = QStringLiteral("02-77-00-00-00-99");

// One received message: its header lines and its body.
struct Received {
    QMap<QString, QString> headers;  // names in lower case
    QByteArray body;
};

// Splits at the first blank line, trying CRLF CRLF first and then LF LF. Header names are
// lower-cased and values trimmed. The body is everything after the separator.
Received Parse(const QByteArray& bytes) {
    Received r;
    qsizetype split = bytes.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    if (split < 0) {
        split = bytes.indexOf("\n\n");
        skip = 2;
    }
    QString last;
    for (QByteArray line : bytes.left(split).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        // A line that has no colon, or whose first occurrence in the message follows a space, is
        // treated as a folded continuation. It is appended to the previous header's value with no
        // separator.
        if (bytes.at(bytes.indexOf(line) - 1) == ' ' || colon < 0) {  // folded
            r.headers[last] += QString::fromUtf8(line);
            continue;
        }
        last = QString::fromUtf8(line.left(colon)).toLower();
        r.headers[last] = QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    r.body = bytes.mid(split + skip);
    return r;
}

// Collects the base64 payload after each "=?UTF-8?B?" marker and decodes the joined bytes as UTF-8
// only at the end, so a character split across two encoded words survives. For example,
// "=?UTF-8?B?QUJD?= =?UTF-8?B?REVG?=" splits into two words and gives "ABCDEF".
QString DecodedSubject(const QString& encoded) {
    QByteArray bytes;
    for (const QString& word : encoded.split(QStringLiteral("?="), Qt::SkipEmptyParts)) {
        const qsizetype at = word.indexOf(QStringLiteral("=?UTF-8?B?"));
        if (at >= 0) bytes += QByteArray::fromBase64(word.mid(at + 10).toLatin1());
    }
    return QString::fromUtf8(bytes);
}

class NotifyLab : public ::testing::Test {
  protected:
    // Runs once per suite. If the lab namespace cannot be entered, skip_ holds the reason and
    // every test skips in SetUp. Otherwise one lab host with octet 11 is built, and any build
    // error fails each test.
    static void SetUpTestSuite() {
        skip_ = netlab::EnterLabNamespace();
        if (!skip_.empty()) return;
        lab_ = std::make_unique<netlab::Lab>();
        buildError_ = lab_->addHost(netlab::NamedHost(11, "WS11", "WG11"));
    }
    static void TearDownTestSuite() { lab_.reset(); }

    // Each test gets its own temporary directory, inbox and database holding a single record:
    // field 1 is the IP and field 2 the MAC.
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << "lab network unavailable: " << skip_;
        ASSERT_EQ(buildError_, "");
        ASSERT_TRUE(dir_.isValid());
        inbox_ = dir_.filePath("inbox");
        ASSERT_TRUE(QDir().mkpath(inbox_));
        // 10.77.0.11 is filed with another MAC: a check opens two incidents.
        db_ = dir_.filePath("ipmac.mdb");
        SetDatabaseFile(db_);
        ASSERT_TRUE(OpenDB());
        ASSERT_TRUE(OpenShared(NoRecords()));
        SharedRecordset().AddNew();
        ASSERT_TRUE(SharedRecordset().SetValue(1, kIp));
        ASSERT_TRUE(SharedRecordset().SetValue(2, kFiledMac));
        ASSERT_TRUE(SharedRecordset().Update());
        CloseDB();
        // Leaves no database file selected in this process; the CLI runs reach the file only
        // through --db.
        SetDatabaseFile(QString());
        secret_ = dir_.filePath("hook.secret");
        writeSecret("s3cret\n", 0600);
    }
    // Kills every receiver this test started and waits up to 5 s for each, so the next test can
    // bind the same ports.
    void TearDown() override {
        for (auto& p : receivers_) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // The mode is set with chmod after writing, so the file has exactly the permission under test
    // whatever the umask.
    void writeSecret(const QByteArray& content, mode_t mode) {
        QFile f(secret_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(secret_).constData(), mode), 0);
    }

    // Starts the receivers named by args and waits until they listen.
    void startReceivers(const QStringList& args) {
        const QString ready = inbox_ + QStringLiteral("/ready");
        QFile::remove(ready);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral("/usr/bin/python3"),
                 QStringList{ZELVARIN_RECEIVERS, "--dir", inbox_, "--lifetime", "240"} + args);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(ready) && t.elapsed() < 15000) QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(ready)) << "receivers did not start";
        receivers_.push_back(std::move(p));
    }
    void stopReceivers() {
        for (auto& p : receivers_) {
            p->kill();
            p->waitForFinished(5000);
        }
        receivers_.clear();
    }

    // The settings file: [notify] with these keys.
    QString config(const QList<QPair<QString, QString>>& keys) {
        const QString path = dir_.filePath("Zelvarin.conf");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[notify]\n");
        for (const auto& [key, value] : keys) f.write((key + u'=' + value + u'\n').toUtf8());
        return path;
    }
    // Sets all three channels. The SMTP port can point at the silent relay, and the extra keys in
    // more are written after the defaults.
    QString mailSettings(int smtpPort = kSmtpPort,
                         const QList<QPair<QString, QString>>& more = {}) {
        return config(
            QList<QPair<QString, QString>>{
                {"mail_to", "admin@lab.example"},
                {"mail_from", "zelvarin@lab.example"},
                {"smtp_url", QStringLiteral("smtp://127.0.0.1:%1").arg(smtpPort)},
                {"webhook_url", QStringLiteral("http://127.0.0.1:%1/hook").arg(kHttpPort)},
                {"webhook_secret_file", secret_},
                {"command", "/usr/bin/tee -a " + dir_.filePath("command.jsonl")}} +
            more);
    }

    // Each run has a 120 s limit. Exit code 1 means findings, with or without alerts.
    CliRun check(const QString& conf) {
        return RunCli({"check", "10.77.0", "11", "11", "--db", db_, "--config", conf}, 120000);
    }
    // The test subcommand runs without --db; every other subcommand is given the test database.
    CliRun notify(const QString& what, const QString& conf) {
        QStringList args{"notify", what, "--config", conf};
        if (what != QLatin1String("test")) args << "--db" << db_;
        return RunCli(args, 120000);
    }

    // What arrived: mails or POSTs, in order.
    QList<Received> inbox(const char* kind) {
        QList<Received> out;
        for (int n = 1;; ++n) {
            QFile f(inbox_ +
                    QStringLiteral("/%1-%2.%3")
                        .arg(QLatin1String(kind))
                        .arg(n)
                        .arg(QLatin1String(kind) == QLatin1String("mail") ? "eml" : "json"));
            if (!f.open(QIODevice::ReadOnly)) return out;
            out << Parse(f.readAll());
        }
    }
    // How many of a kind arrived: mail, post, silent (connections), mail-refused, post-refused.
    int arrived(const char* kind) {
        int n = 0;
        for (const QString& name :
             QDir(inbox_).entryList({QLatin1String(kind) + QStringLiteral("-[0-9]*")}))
            if (!name.endsWith(QLatin1String(".part"))) ++n;
        return n;
    }
    // Entries that notify flush listed on stdout: ID -> state.
    static QMap<QString, QString> listed(const CliRun& r) {
        QMap<QString, QString> states;
        for (const QString& line : r.outLines())
            states[line.section(u'\t', 0, 0)] = line.section(u'\t', 2, 2);
        return states;
    }
    // The command channel's tee appends each message as one JSON line. Blank lines are skipped,
    // and a line that fails to parse yields an empty object.
    QList<QJsonObject> commandInputs() {
        QFile f(dir_.filePath("command.jsonl"));
        QList<QJsonObject> out;
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
        return out;
    }

    QTemporaryDir dir_;
    QString inbox_;
    QString db_;
    QString secret_;
    std::vector<std::unique_ptr<QProcess>> receivers_;
    static inline std::string skip_;
    static inline std::string buildError_;
    static inline std::unique_ptr<netlab::Lab> lab_;
};

// The second check finds the same two incidents and queues nothing new, so each channel receives
// exactly two messages.
TEST_F(NotifyLab, TwoChecksSendOneMessagePerIncidentOnEveryChannel) {
    startReceivers(
        {"--smtp-port", QString::number(kSmtpPort), "--http-port", QString::number(kHttpPort)});
    const QString conf = mailSettings();
    for (int run = 0; run < 2; ++run) {
        const CliRun r = check(conf);
        ASSERT_EQ(r.exitCode, 1) << r.err.toStdString();  // findings, as without alerts
        EXPECT_EQ(r.outLines().size(), 2);
    }

    QSet<QString> deliveryIds;
    const QList<Received> mails = inbox("mail");
    ASSERT_EQ(mails.size(), 2);
    QStringList subjects;
    for (const Received& m : mails) {
        subjects << DecodedSubject(m.headers["subject"]);
        const QString id = m.headers["message-id"];
        EXPECT_TRUE(id.startsWith(u'<') && id.endsWith(QStringLiteral("@lab.example>")))
            << id.toStdString();
        deliveryIds.insert(id.mid(1).section(u'@', 0, 0));
        EXPECT_EQ(m.headers["content-type"], "text/plain; charset=UTF-8");
        const QString body = QString::fromUtf8(QByteArray::fromBase64(m.body));
        EXPECT_TRUE(body.contains("IP地址：10.77.0.11\r\n")) << body.toStdString();
        EXPECT_TRUE(body.contains("MAC地址：02-77-00-00-00-0B\r\n"));
        EXPECT_TRUE(body.contains("厂商：本地管理地址(可能为随机MAC)\r\n"));
        EXPECT_TRUE(body.contains("首次发现：20"));
        // The MAC's sighting, with the name it answered with.
        EXPECT_TRUE(body.contains("10.77.0.11  02-77-00-00-00-0B  WS11  WG11  首次 "));
        if (subjects.last().contains("此IP应属于")) {
            EXPECT_TRUE(body.contains("备案值：02-77-00-00-00-99\r\n"));
        }
    }
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{"[Zelvarin] " + FindingIpFiledForOther(kMac, kIp, kFiledMac),
                                     "[Zelvarin] " + FindingMacNotFiled(kMac, kIp)}));

    const QList<Received> posts = inbox("post");
    ASSERT_EQ(posts.size(), 2);
    QStringList kinds;
    for (const Received& p : posts) {
        // The expected signature is HMAC-SHA256 of the raw body, keyed with the secret file's
        // content minus its trailing newline, so the sender must strip that newline.
        EXPECT_EQ(p.headers["x-zelvarin-signature"].toLatin1(),
                  "sha256=" +
                      QMessageAuthenticationCode::hash(p.body, "s3cret", QCryptographicHash::Sha256)
                          .toHex());
        deliveryIds.insert(p.headers["x-zelvarin-delivery"]);
        const QJsonObject o = QJsonDocument::fromJson(p.body).object();
        kinds << o["kind"].toString();
        EXPECT_EQ(o["ip"].toString(), kIp);
        EXPECT_EQ(o["mac"].toString(), kMac);
        EXPECT_EQ(o["state"].toString(), "open");
        EXPECT_EQ(o["sensor"].toString(), LocalSensorName());
        EXPECT_EQ(o["filed"].toString(),
                  o["kind"].toString() == "ip-filed-for-other" ? kFiledMac : QString());
        for (const char* field :
             {"id", "vendor", "reason", "first_seen", "last_seen", "times_seen", "note"})
            EXPECT_TRUE(o.contains(field)) << field;
    }
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"ip-filed-for-other", "mac-not-filed"}));

    const QList<QJsonObject> commands = commandInputs();
    ASSERT_EQ(commands.size(), 2);
    for (const QJsonObject& o : commands) {
        EXPECT_EQ(o["ip"].toString(), kIp);
        deliveryIds.insert(o["delivery_id"].toString());
    }
    // The empty string is removed so that a missing ID on some channel cannot count as one of the
    // six, which is two messages times three channels.
    deliveryIds.remove(QString());
    EXPECT_EQ(deliveryIds.size(), 6) << "one stable ID per message and channel";

    // The digest lists the open incidents only: an acknowledged one is no longer news.
    const QString firstId = QString::number(QJsonDocument::fromJson(posts[0].body)["id"].toInt());
    ASSERT_EQ(RunCli({"incidents", "ack", "--db", db_, firstId}).exitCode, 0);
    const CliRun digest = notify("digest", conf);
    EXPECT_EQ(digest.exitCode, 0) << digest.err.toStdString();
    ASSERT_EQ(inbox("mail").size(), 3);
    EXPECT_EQ(DecodedSubject(inbox("mail")[2].headers["subject"]),
              "[Zelvarin] 每日汇总：1 个未处理事件");
    ASSERT_EQ(inbox("post").size(), 3);
    const QJsonObject summary = QJsonDocument::fromJson(inbox("post")[2].body).object();
    EXPECT_EQ(summary["event"].toString(), "digest");
    ASSERT_EQ(summary["incidents"].toArray().size(), 1);
    EXPECT_NE(summary["incidents"][0]["id"].toInteger(), firstId.toLongLong());
    EXPECT_EQ(commandInputs().size(), 3);
}

// No SMTP receiver runs at first, so the mail channel fails while webhook and command deliver at
// once.
TEST_F(NotifyLab, MailServerDownAtTheCheckGetsEveryMessageOnceWhenBack) {
    startReceivers({"--http-port", QString::number(kHttpPort)});
    const QString conf = mailSettings();
    CliRun r = check(conf);
    ASSERT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("发件箱中仍有 2 条通知待发送")) << r.err.toStdString();
    EXPECT_EQ(inbox("post").size(), 2);  // the other channels do not wait for mail

    // The mail the check passed over is due; the one it tried waits its backoff.
    r = notify("flush", conf);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("已发送 0 条，失败 1 条，发件箱中待发送 2 条，已放弃 0 条"))
        << r.err.toStdString();
    const QMap<QString, QString> waiting = listed(r);
    EXPECT_EQ(waiting.values(), (QStringList{"等待", "等待"})) << r.out.toStdString();
    for (const QString& line : r.outLines())
        EXPECT_TRUE(line.contains("已尝试 1 次：")) << line.toStdString();

    // Starting the SMTP server is not enough, because both mails still wait out their backoff.
    // Retrying their IDs makes them due, and the second flush then finds nothing and prints
    // nothing.
    startReceivers({"--smtp-port", QString::number(kSmtpPort)});
    r = notify("flush", conf);
    EXPECT_EQ(r.exitCode, 1) << "nothing is due yet";
    EXPECT_EQ(inbox("mail").size(), 0);
    r = RunCli(QStringList{"notify", "retry", "--db", db_} + waiting.keys());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().size(), 2);
    for (int run = 0; run < 2; ++run) {
        r = notify("flush", conf);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
    r = check(conf);  // the same incidents: nothing new to say
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(inbox("mail").size(), 2);
    EXPECT_EQ(inbox("post").size(), 2);
    EXPECT_EQ(commandInputs().size(), 2);
}

TEST_F(NotifyLab, AStuckRelayCostsOneAttemptAndEveryWebhookGoesOutInTheFirstCheck) {
    // Ten incidents wait for a relay that accepts and never greets, and for a working webhook.
    {
        // Ten mac-not-filed incidents for mail and webhook only are queued straight into the
        // outbox. The block closes the connection before the CLI opens the database.
        MemoryConnection conn;
        ASSERT_TRUE(conn.openForRecording(db_).ok());
        QVector<Incident> queued;
        for (int i = 0; i < 10; ++i) {
            Incident incident;
            incident.id = 1000 + i;
            incident.kind = QStringLiteral("mac-not-filed");
            incident.ip = QStringLiteral("10.77.0.%1").arg(100 + i);
            incident.mac = QStringLiteral("02-77-00-00-01-%1").arg(i, 2, 10, QLatin1Char('0'));
            incident.firstSeen = incident.lastSeen = QDateTime::currentDateTime();
            queued << incident;
        }
        ASSERT_TRUE(OutboxStore(conn.store().database())
                        .addOpened(queued, {"mail", "webhook"}, QDateTime::currentDateTime())
                        .ok());
    }
    startReceivers(
        {"--silent-port", QString::number(kSilentPort), "--http-port", QString::number(kHttpPort)});
    const QString conf = mailSettings(kSilentPort, {{"timeout", "3"}});
    CliRun r = check(conf);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The command channel receives only the check's own two messages, because the queued ones name
    // no command channel. The 12 still pending are the ten queued mails plus the check's two.
    EXPECT_EQ(inbox("post").size(), 12) << "the ten waiting and the check's own two";
    EXPECT_EQ(commandInputs().size(), 2);
    EXPECT_EQ(arrived("silent"), 1) << "one attempt on the stuck relay";
    EXPECT_TRUE(r.err.contains("发件箱中仍有 12 条通知待发送")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("；本轮不再尝试此通道")) << r.err.toStdString();

    r = check(conf);  // again one attempt on the relay; nothing new for the others
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(arrived("silent"), 2);
    EXPECT_EQ(inbox("post").size(), 12);
}

// The receiver refuses one recipient and the webhook path returns a fixed status. Such answers are
// final, so a message is given up instead of retried.
TEST_F(NotifyLab, AnAnswerThatWillNotChangeGivesUpUntilRequeued) {
    startReceivers({"--smtp-port", QString::number(kSmtpPort), "--refuse-rcpt", "gone@lab.example",
                    "--http-port", QString::number(kHttpPort)});
    const auto settings = [&](const char* to, int status) {
        return config(
            {{"mail_to", to},
             {"smtp_url", QStringLiteral("smtp://127.0.0.1:%1").arg(kSmtpPort)},
             {"webhook_url",
              QStringLiteral("http://127.0.0.1:%1/status/%2").arg(kHttpPort).arg(status)}});
    };
    // 550 for the mail, 410 for the webhook: the check gives up the first of each and passes
    // the channel over; flush tries the second.
    CliRun r = check(settings("gone@lab.example", 410));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("已放弃发送：")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("发件箱中有 2 条通知已放弃发送")) << r.err.toStdString();
    // Flush tries the second message of each channel and gives it up too: 2 failures this pass and
    // 4 given up in total.
    r = notify("flush", settings("gone@lab.example", 410));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("已发送 0 条，失败 2 条，发件箱中待发送 0 条，已放弃 4 条"))
        << r.err.toStdString();
    const QMap<QString, QString> givenUp = listed(r);
    EXPECT_EQ(givenUp.values(), (QStringList{"已放弃", "已放弃", "已放弃", "已放弃"}))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("接收方返回 HTTP 410")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("550")) << r.out.toStdString();

    // Never tried again by itself.
    r = notify("flush", settings("gone@lab.example", 410));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(arrived("mail-refused"), 2);
    EXPECT_EQ(arrived("post-refused"), 2);

    // An unknown ID changes nothing; without IDs every message given up comes back.
    r = RunCli({"notify", "retry", "--db", db_, givenUp.firstKey(), "999"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("999")) << r.err.toStdString();
    r = RunCli({"notify", "retry", "--db", db_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.outLines().size(), 4);

    // The address mended; the receiver now says 429 (try later): that one waits.
    r = notify("flush", settings("admin@lab.example", 429));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(inbox("mail").size(), 2);
    EXPECT_EQ(listed(r).values(), (QStringList{"等待", "等待"})) << r.out.toStdString();
    EXPECT_EQ(arrived("post-refused"), 3);
}

TEST_F(NotifyLab, ARefusedSecretFileSendsNothing) {
    startReceivers({"--http-port", QString::number(kHttpPort)});
    const QString conf =
        config({{"webhook_url", "http://127.0.0.1:8080/hook"}, {"webhook_secret_file", secret_}});
    // One case is a file readable by others; the other holds only a newline, which is empty once
    // the newline is stripped. Every notify subcommand must refuse with exit 2, naming the file
    // but never its content.
    const struct {
        const char* what;
        mode_t mode;
        QByteArray content;
    } cases[] = {{"readable by others", 0644, "s3cret\n"}, {"empty", 0600, "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSecret(c.content, c.mode);
        for (const char* what : {"test", "flush", "digest"}) {
            const CliRun r = notify(what, conf);
            EXPECT_EQ(r.exitCode, 2) << what;
            EXPECT_TRUE(r.err.contains(secret_)) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("s3cret"));
            EXPECT_FALSE(r.out.contains("成功")) << r.out.toStdString();
        }
        // The check still exits 1 and keeps its messages in the outbox. Both rounds see the same
        // incidents, so exactly two webhooks are queued when the secret is restored.
        const CliRun r = check(conf);  // the check itself goes on and keeps its messages
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("通知留在发件箱中")) << r.err.toStdString();
        EXPECT_TRUE(inbox("post").isEmpty());
    }

    writeSecret("s3cret\n", 0600);
    const CliRun r = notify("flush", conf);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(inbox("post").size(), 2);
    for (const Received& p : inbox("post"))
        EXPECT_EQ(p.headers["x-zelvarin-signature"].toLatin1(),
                  "sha256=" +
                      QMessageAuthenticationCode::hash(p.body, "s3cret", QCryptographicHash::Sha256)
                          .toHex());
}

// With --no-notify nothing is queued, so flush succeeds with no posts. A settings file with no
// channels is an error (exit 2).
TEST_F(NotifyLab, NoNotifyQueuesNothingAndNoChannelIsAnError) {
    startReceivers({"--http-port", QString::number(kHttpPort)});
    const QString conf = config({{"webhook_url", "http://127.0.0.1:8080/hook"}});
    CliRun r = RunCli(
        {"check", "10.77.0", "11", "11", "--db", db_, "--config", conf, "--no-notify"}, 120000);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    r = notify("flush", conf);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(inbox("post").isEmpty());
    r = notify("flush", config({}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("没有设置任何通道")) << r.err.toStdString();
}

// The silent relay's marker file shows the check has reached its first mail delivery; the check is
// killed there.
TEST_F(NotifyLab, KilledWhileSendingTheOutboxKeepsEveryMessage) {
    // The mail server accepts and never answers: the check hangs in its first delivery.
    startReceivers(
        {"--silent-port", QString::number(kSilentPort), "--http-port", QString::number(kHttpPort)});
    QProcess cli;
    cli.start(ZELVARIN_CLI,
              {"check", "10.77.0", "11", "11", "--db", db_, "--config", mailSettings(kSilentPort)});
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(inbox_ + "/silent-1.txt") && t.elapsed() < 30000) QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(inbox_ + "/silent-1.txt"));
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(5000));

    startReceivers({"--smtp-port", QString::number(kSmtpPort)});
    const CliRun r = notify("flush", mailSettings());
    // The killed check's hold on the message it had claimed went with it.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Six deliveries, two messages times three channels, prove nothing had gone out before the
    // kill and nothing was left held.
    EXPECT_TRUE(r.err.contains("已发送 6 条，失败 0 条，发件箱中待发送 0 条，已放弃 0 条"))
        << r.err.toStdString();
    EXPECT_EQ(inbox("mail").size(), 2);
    EXPECT_EQ(inbox("post").size(), 2);
    EXPECT_EQ(commandInputs().size(), 2);
}

TEST_F(NotifyLab, WebhookOverTlsTrustsTheConfiguredCaAndPlainHttpStaysLocal) {
    // A throw-away CA and a certificate for 127.0.0.1.
    const auto openssl = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start("openssl", args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    QFile ext(dir_.filePath("san.ext"));
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1,IP:10.77.0.1\n");
    ext.close();
    // An EC P-256 key with -nodes, so the keys are unencrypted. The SAN covers loopback and the
    // bridge address, the addresses the HTTPS and STARTTLS receivers use.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    ASSERT_TRUE(openssl(QStringList{"req", "-x509"} + ec +
                        QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                    "/CN=Zelvarin test CA"}));
    ASSERT_TRUE(
        openssl(QStringList{"req"} + ec +
                QStringList{"-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}));
    ASSERT_TRUE(
        openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-out", "srv.pem", "-days", "2", "-extfile", "san.ext"}));
    startReceivers({"--http-port", QString::number(kHttpsPort), "--https-cert",
                    dir_.filePath("srv.pem"), "--https-key", dir_.filePath("srv.key")});

    const QString url = QStringLiteral("https://127.0.0.1:%1/hook").arg(kHttpsPort);
    // Without ca_file the server certificate does not verify, so the test webhook fails and
    // nothing arrives.
    CliRun r = notify("test", config({{"webhook_url", url}}));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("webhook\t失败：")) << r.out.toStdString();
    EXPECT_TRUE(inbox("post").isEmpty());

    r = notify("test", config({{"webhook_url", url}, {"ca_file", dir_.filePath("ca.pem")}}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(r.out, "webhook\t成功\n");
    ASSERT_EQ(inbox("post").size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(inbox("post")[0].body).object()["event"].toString(), "test");

    // Beyond loopback (the lab bridge's own address): mail goes only after STARTTLS, so a
    // server that offers none gets nothing; plain HTTP is refused before any connection.
    const QString bridge =
        QString::fromLatin1(netlab::kPrefix) + QString::number(netlab::kScannerOctet);
    startReceivers({"--host", bridge, "--smtp-port", QString::number(kSmtpPort), "--starttls-port",
                    QString::number(kStartTlsPort), "--http-port", QString::number(kHttpPort),
                    "--https-cert", dir_.filePath("srv.pem"), "--https-key",
                    dir_.filePath("srv.key")});
    const auto plainSettings = [&](int smtpPort) {
        return config(
            {{"mail_to", "admin@lab.example"},
             {"smtp_url", QStringLiteral("smtp://%1:%2").arg(bridge).arg(smtpPort)},
             {"webhook_url", QStringLiteral("http://%1:%2/hook").arg(bridge).arg(kHttpPort)},
             {"ca_file", dir_.filePath("ca.pem")}});
    };
    r = notify("test", plainSettings(kSmtpPort));
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.outLines();
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("mail\t失败：")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "webhook\t失败：未加密的 http:// 只能发往本机地址；请使用 https://");
    EXPECT_TRUE(inbox("mail").isEmpty()) << "nothing was sent in the clear";
    EXPECT_EQ(inbox("post").size(), 1) << "only the loopback test above";

    // The STARTTLS server presents the CA-signed certificate, and the configured ca_file lets the
    // mail through.
    r = notify("test", plainSettings(kStartTlsPort));
    EXPECT_TRUE(r.out.startsWith("mail\t成功\n")) << r.out.toStdString();
    ASSERT_EQ(inbox("mail").size(), 1);
    EXPECT_EQ(DecodedSubject(inbox("mail")[0].headers["subject"]), "[Zelvarin] 测试消息");
}

}  // namespace
}  // namespace zelvarin
