/*
 * Reads and writes the [notify] group of an INI settings file through QSettings, reads secret
 * files only after checking their owner, type and mode, and decides which mail and webhook URLs
 * may be used. Text values are trimmed on reading, lists come back from comma-separated text, and
 * the timeout keeps its default unless the file gives an in-range integer. ReadSecretFiles applies
 * ReadSecretFile to each configured file and stops at the first one that is refused.
 * TransportProblem relies on IsLoopbackUrl for plain HTTP.
 */
#include "core/notify/notify_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace zelvarin {

namespace {

const QString kGroup = QStringLiteral("notify");

// For example "a, , b" yields ["a", "b"]: blank and whitespace-only parts are dropped and the rest
// are trimmed.
QStringList CommaList(const QVariant& v) {
    // QSettings reads "a, b" as a list and "a" as a string.
    const QStringList parts = v.typeId() == QMetaType::QStringList
                                  ? v.toStringList()
                                  : v.toString().split(u',', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) out.append(p.trimmed());
    return out;
}

}  // namespace

// The order is always mail, webhook, command, and it is the order in which queued entries are
// created for each channel.
QStringList NotifySettings::channels() const {
    QStringList out;
    if (mailSet()) out << QStringLiteral("mail");
    if (webhookSet()) out << QStringLiteral("webhook");
    if (commandSet()) out << QStringLiteral("command");
    return out;
}

QString DefaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zelvarin/Zelvarin.conf");
}

NotifySettings ReadNotifySettings(const QString& path) {
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(kGroup);
    NotifySettings n;
    const auto text = [&](const char* key) {
        return s.value(QLatin1String(key)).toString().trimmed();
    };
    n.kinds = CommaList(s.value(QStringLiteral("kinds")));
    n.mailTo = CommaList(s.value(QStringLiteral("mail_to")));
    n.mailFrom = text("mail_from");
    n.smtpUrl = text("smtp_url");
    n.smtpUser = text("smtp_user");
    n.smtpPasswordFile = text("smtp_password_file");
    n.webhookUrl = text("webhook_url");
    n.webhookSecretFile = text("webhook_secret_file");
    n.command = text("command");
    n.digestTime = text("digest_time");
    n.caFile = text("ca_file");
    // "45" gives 45, while "0", "301" or "abc" leave timeoutSeconds at kDefaultAttemptSeconds.
    bool number = false;
    const int timeout = text("timeout").toInt(&number);
    if (number && timeout >= 1 && timeout <= kMaxAttemptSeconds) n.timeoutSeconds = timeout;
    return n;
}

void WriteNotifySettings(const QString& path, const NotifySettings& n) {
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(kGroup);
    // Lists are written as comma-joined text, which CommaList splits again on reading.
    s.setValue(QStringLiteral("kinds"), n.kinds.join(u','));
    s.setValue(QStringLiteral("mail_to"), n.mailTo.join(u','));
    s.setValue(QStringLiteral("mail_from"), n.mailFrom);
    s.setValue(QStringLiteral("smtp_url"), n.smtpUrl);
    s.setValue(QStringLiteral("smtp_user"), n.smtpUser);
    s.setValue(QStringLiteral("smtp_password_file"), n.smtpPasswordFile);
    s.setValue(QStringLiteral("webhook_url"), n.webhookUrl);
    s.setValue(QStringLiteral("webhook_secret_file"), n.webhookSecretFile);
    s.setValue(QStringLiteral("command"), n.command);
    s.setValue(QStringLiteral("digest_time"), n.digestTime);
    s.setValue(QStringLiteral("ca_file"), n.caFile);
    s.setValue(QStringLiteral("timeout"), n.timeoutSeconds);
}

bool ReadSecretFile(const QString& path, QByteArray& secret, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    // Checked on the open file itself, so that it cannot be swapped between check and read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = QStringLiteral("无法读取密钥文件“%1”：%2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    QString problem;
    // The checks run in order and only the first problem is reported.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        problem = QStringLiteral("密钥文件“%1”不是普通文件").arg(path);
    else if (st.st_uid != ::geteuid())
        problem = QStringLiteral("密钥文件“%1”不属于当前用户，已拒绝使用").arg(path);
    else if ((st.st_mode & 077) != 0)
        problem = QStringLiteral(
                      "密钥文件“%1”的权限 %2 过于开放（其他用户可访问），已拒绝使用；"
                      "请执行 chmod 600")
                      .arg(path)
                      .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
    QByteArray data;
    if (problem.isEmpty()) {
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && data.size() < 65536) data.append(buf, n);
        if (n < 0) problem = QStringLiteral("无法读取密钥文件“%1”").arg(path);
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    while (data.endsWith('\n') || data.endsWith('\r')) data.chop(1);
    // An empty secret would turn signing or the login off without a word.
    if (data.isEmpty()) {
        error = QStringLiteral("密钥文件“%1”为空，已拒绝使用").arg(path);
        return false;
    }
    secret = data;
    return true;
}

// value is reused between the two files; the SMTP password is decoded as UTF-8, while the webhook
// secret stays as raw bytes. If the second file is refused, the password from the first is already
// in secrets.
bool ReadSecretFiles(const NotifySettings& settings, NotifySecrets& secrets, QString& error) {
    QByteArray value;
    if (!settings.smtpPasswordFile.isEmpty()) {
        if (!ReadSecretFile(settings.smtpPasswordFile, value, error)) return false;
        secrets.smtpPassword = QString::fromUtf8(value);
    }
    if (!settings.webhookSecretFile.isEmpty()) {
        if (!ReadSecretFile(settings.webhookSecretFile, value, error)) return false;
        secrets.webhookSecret = value;
    }
    return true;
}

bool IsLoopbackUrl(const QString& url) {
    const QString host = QUrl(url).host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("::1")) return true;
    // QUrl has already written IPv4 shorthand ("127.1") out in full, as curl reads it.
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.first() != QLatin1String("127")) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // Parts longer than three characters, such as "0001", are refused even when their value is
        // in range.
        if (!ok || value < 0 || value > 255 || part.size() > 3) return false;
    }
    return true;
}

QString TransportProblem(const QString& url, bool mail) {
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    // A password written into the URL is never repeated in a message.
    const QString shown = u.toDisplayString(QUrl::RemovePassword);
    // A URL with no host is refused here even if QUrl considers it valid, so IsLoopbackUrl never
    // receives an empty host.
    if (!u.isValid() || u.host().isEmpty()) return QStringLiteral("地址“%1”无效").arg(shown);
    const QString plain = mail ? QStringLiteral("smtp") : QStringLiteral("http");
    const QString secure = mail ? QStringLiteral("smtps") : QStringLiteral("https");
    if (scheme != plain && scheme != secure)
        return QStringLiteral("地址“%1”应以 %2:// 或 %3:// 开头").arg(shown, secure, plain);
    // smtp:// beyond loopback is sent only after STARTTLS, which the mail channel demands.
    if (scheme == plain && !mail && !IsLoopbackUrl(url))
        return QStringLiteral("未加密的 http:// 只能发往本机地址；请使用 https://");
    return QString();
}

}  // namespace zelvarin
