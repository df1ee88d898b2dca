#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zelvarin {

// Seconds one attempt on a channel may take, unless the settings say otherwise.
constexpr int kDefaultAttemptSeconds = 30;
constexpr int kMaxAttemptSeconds = 300;

// Where alerts go, from group [notify] of the settings file shared by the window and the CLI.
// Secrets are never kept here: only the names of files that hold them.
struct NotifySettings {
    QStringList kinds;  // incident kinds to announce; empty: every kind
    QStringList mailTo;
    QString mailFrom;
    QString smtpUrl;
    QString smtpUser;
    QString smtpPasswordFile;
    QString webhookUrl;
    QString webhookSecretFile;
    // A program and its arguments, run without a shell: blanks separate the arguments, double
    // quotes keep one together (""" inside them is a quote).
    QString command;
    QString digestTime;  // HH:MM; empty: no digest
    QString caFile;      // extra certificates to trust (a private CA)
    // Seconds one attempt may take (key timeout, 1 to kMaxAttemptSeconds): a relay that
    // accepts and never answers holds an attempt this long.
    int timeoutSeconds = kDefaultAttemptSeconds;

    bool mailSet() const { return !smtpUrl.isEmpty() && !mailTo.isEmpty(); }
    bool webhookSet() const { return !webhookUrl.isEmpty(); }
    bool commandSet() const { return !command.trimmed().isEmpty(); }
    // The channels set, by name: "mail", "webhook", "command".
    QStringList channels() const;
    bool announces(const QString& kind) const { return kinds.isEmpty() || kinds.contains(kind); }
};

// The secrets that go with the settings, from the desktop's secret store or the *_file keys.
struct NotifySecrets {
    QString smtpPassword;
    QByteArray webhookSecret;
};

// $XDG_CONFIG_HOME/Zelvarin/Zelvarin.conf.
QString DefaultSettingsPath();
NotifySettings ReadNotifySettings(const QString& path);
void WriteNotifySettings(const QString& path, const NotifySettings& settings);

// Reads a secret file as ssh reads a key: it must be a regular file of this user that nobody
// else may read or write, and not empty; otherwise returns false with the reason. A final line
// end is dropped.
bool ReadSecretFile(const QString& path, QByteArray& secret, QString& error);
// The secrets that the *_file keys name; false with the reason when one is refused.
bool ReadSecretFiles(const NotifySettings& settings, NotifySecrets& secrets, QString& error);

// Plain SMTP and HTTP go to loopback only; elsewhere TLS (smtp:// then demands STARTTLS).
// Returns why a URL is refused, empty when it may be used. Decided before any connection.
QString TransportProblem(const QString& url, bool mail);
// Whether a URL's host is a loopback address ("localhost", 127.0.0.0/8, ::1).
bool IsLoopbackUrl(const QString& url);

}  // namespace zelvarin
