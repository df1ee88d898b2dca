#pragma once

#include "core/notify/notify_message.h"
#include "core/notify/notify_settings.h"

#include <QString>

namespace zelvarin {

// What one attempt on one channel came to; error says why it failed, never a secret.
// permanent: the far end gave an answer that will not change (an SMTP 5xx reply, an HTTP 4xx
// status other than 408 and 429); trying the message again would only repeat it.
struct ChannelResult {
    bool ok = false;
    QString error;
    bool permanent = false;
};

// Each attempt ends within timeoutSeconds (the settings' timeout unless given).
// Mail over SMTP (libcurl): smtps:// or smtp:// with STARTTLS demanded beyond loopback;
// certificates verified (also against ca_file); login when smtp_user is set.
ChannelResult SendMail(const AlertMessage& message, const NotifySettings& settings,
                       const NotifySecrets& secrets, int timeoutSeconds);
// POST of the message JSON; X-Zelvarin-Delivery always, X-Zelvarin-Signature with a secret.
ChannelResult PostWebhook(const AlertMessage& message, const NotifySettings& settings,
                          const NotifySecrets& secrets, int timeoutSeconds);
// The command, started without a shell, gets the JSON on its standard input; exit 0 within
// the time limit counts as delivered.
ChannelResult RunCommand(const AlertMessage& message, const NotifySettings& settings,
                         int timeoutSeconds);

// The channel by its name ("mail", "webhook", "command").
ChannelResult SendOn(const QString& channel, const AlertMessage& message,
                     const NotifySettings& settings, const NotifySecrets& secrets,
                     int timeoutSeconds);
ChannelResult SendOn(const QString& channel, const AlertMessage& message,
                     const NotifySettings& settings, const NotifySecrets& secrets);

// Whether a failed attempt's answer will not change: an SMTP reply code 5xx, an HTTP status
// 4xx other than 408 (timeout) and 429 (too many requests).
bool IsPermanentSmtpReply(long code);
bool IsPermanentHttpStatus(long status);

}  // namespace zelvarin
