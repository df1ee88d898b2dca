// The rules around the channels: which addresses may go without TLS, which secret files are
// used, the signature, and what a mail looks like on the wire.
#include "core/notify/channels.h"
#include "core/notify/notify_message.h"
#include "core/notify/notify_settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zelvarin {
namespace {

TEST(NotifyRules, PlainTransportOnlyToLoopback) {
    const struct {
        const char* url;
        bool mail;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/hook", false, true},
        {"http://127.9.9.9/hook", false, true},
        {"http://localhost/hook", false, true},
        {"http://[::1]:80/hook", false, true},
        {"https://hooks.example.org/x", false, true},
        {"http://192.0.2.1/hook", false, false},
        {"http://127.1/hook", false, true},  // shorthand of 127.0.0.1, for curl too
        {"http://127.0.0.1.example.org/hook", false, false},
        {"ftp://127.0.0.1/x", false, false},
        {"smtp://127.0.0.1:25", true, true},
        {"smtp://mail.example.org:587", true, true},  // only after STARTTLS
        {"smtps://mail.example.org", true, true},
        {"http://127.0.0.1/", true, false},
        {"not a url", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransportProblem(QString::fromLatin1(c.url), c.mail).isEmpty(), c.allowed)
            << c.url;
    EXPECT_FALSE(IsLoopbackUrl("smtp://mail.example.org:587"));
    EXPECT_FALSE(TransportProblem("ftp://user:pw-123@mail.example.org", true).contains("pw-123"));
    EXPECT_TRUE(IsLoopbackUrl("smtp://127.0.0.1:2525"));
}

TEST(NotifyRules, SecretFilesReadableByOthersAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secret");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("s3cret\n");
    f.close();
    const struct {
        mode_t mode;
        bool used;
    } cases[] = {{0600, true},  {0400, true},  {0640, false},
                 {0604, false}, {0660, false}, {0602, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        QByteArray secret;
        QString error;
        EXPECT_EQ(ReadSecretFile(path, secret, error), c.used) << std::oct << c.mode;
        if (c.used) {
            EXPECT_EQ(secret, "s3cret");
        } else {
            EXPECT_TRUE(secret.isEmpty());
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_FALSE(error.contains("s3cret"));
        }
    }
    QByteArray secret;
    QString error;
    EXPECT_FALSE(ReadSecretFile(dir.filePath("missing"), secret, error));
    EXPECT_FALSE(ReadSecretFile(dir.path(), secret, error));  // a folder

    NotifySettings settings;
    settings.webhookSecretFile = path;
    NotifySecrets secrets;
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_FALSE(ReadSecretFiles(settings, secrets, error));

    // An empty secret would turn signing off without a word: refused like an open file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    for (const QByteArray& content : {QByteArray(), QByteArray("\n"), QByteArray("\r\n\n")}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        error.clear();
        EXPECT_FALSE(ReadSecretFile(path, secret, error)) << content.size();
        EXPECT_EQ(error, QStringLiteral("密钥文件“%1”为空，已拒绝使用").arg(path));
        EXPECT_FALSE(ReadSecretFiles(settings, secrets, error));
    }
}

TEST(NotifyRules, SignatureIsHexHmacSha256OfTheBody) {
    // RFC 4231, test case 2.
    EXPECT_EQ(WebhookSignature("what do ya want for nothing?", "Jefe"),
              "sha256=5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(NotifyRules, MailCarriesTheDeliveryIdAndAnEncodedSubject) {
    AlertMessage m;
    m.deliveryId = QStringLiteral("3f0c1b8e-0000-4000-8000-000000000001");
    m.subject =
        QStringLiteral("[Zelvarin] 02-77-00-00-00-0B滥用IP:10.77.0.11;此MAC未备案,属于私接入网");
    m.text = QStringLiteral("第一行\n第二行\n");
    const QByteArray mail =
        MailBytes(m, "zelvarin@lab.example", {"a@x.example", "b@x.example"},
                  QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone(8 * 3600)));
    const qsizetype split = mail.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    const QList<QByteArray> headers = mail.left(split + 1).split('\n');
    QByteArray subject;
    for (const QByteArray& line : headers) {
        if (line.isEmpty()) continue;
        EXPECT_LE(line.size(), 78) << line.toStdString();
        EXPECT_TRUE(line.endsWith('\r'));
        const QByteArray word = line.trimmed();
        if (word.startsWith("Subject: ") || (!subject.isEmpty() && line.startsWith(' '))) {
            const QByteArray encoded = word.mid(word.indexOf("=?UTF-8?B?") + 10);
            subject += QByteArray::fromBase64(encoded.left(encoded.indexOf("?=")));
        }
    }
    EXPECT_EQ(QString::fromUtf8(subject), m.subject);
    EXPECT_TRUE(
        mail.contains("\r\nMessage-ID: <3f0c1b8e-0000-4000-8000-000000000001@lab.example>"
                      "\r\n"));
    EXPECT_TRUE(mail.contains("\r\nTo: a@x.example, b@x.example\r\n"));
    EXPECT_TRUE(mail.contains("\r\nDate: Tue, 01 Dec 2026 09:00:00 +0800\r\n"));
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(mail.mid(split + 4))),
              QStringLiteral("第一行\r\n第二行\r\n"));
}

TEST(NotifyRules, TheCommandGetsTheJsonWithoutAShellWithinItsTimeLimit) {
    QTemporaryDir dir;
    const QString out = dir.filePath("in.json");
    AlertMessage m;
    m.deliveryId = QStringLiteral("d-1");
    m.json = R"({"event":"test","ip":"10.0.0.5"})";
    const struct {
        QString command;
        bool ok;
        QString error;
    } cases[] = {
        // Arguments stay as written: no shell expands the $ or the ;.
        {"/usr/bin/tee " + out + " \"" + dir.path() + "/$HOME; rm -rf x\"", true, ""},
        {"/bin/false", false, "命令以退出码 1 结束"},
        {"/bin/sleep 10", false, "命令超过 1 秒未结束，已终止"},
        {dir.filePath("missing-program"), false, "命令无法启动："},
    };
    for (const auto& c : cases) {
        NotifySettings settings;
        settings.command = c.command;
        QElapsedTimer t;
        t.start();
        const ChannelResult r = RunCommand(m, settings, 1);
        EXPECT_LT(t.elapsed(), 5000) << c.command.toStdString();
        EXPECT_EQ(r.ok, c.ok) << c.command.toStdString();
        EXPECT_TRUE(c.error.isEmpty() ? r.error.isEmpty() : r.error.startsWith(c.error))
            << c.command.toStdString() << ": " << r.error.toStdString();
    }
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(o["delivery_id"].toString(), "d-1");
    EXPECT_EQ(o["ip"].toString(), "10.0.0.5");
    EXPECT_TRUE(QFile::exists(dir.filePath("$HOME; rm -rf x")));
}

}  // namespace
}  // namespace zelvarin
