#pragma once

#include "core/notify/notify_message.h"
#include "core/notify/notify_settings.h"

#include <QString>

namespace zelvarin {

// What one attempt on one channel came to; error says why it failed, never a secret.
struct ChannelResult {
    bool ok = false;
    QString error;
};

// Every attempt ends within this many seconds.
constexpr int kChannelTimeoutSeconds = 30;

// Mail over SMTP (libcurl): smtps:// or smtp:// with STARTTLS demanded beyond loopback;
// certificates verified (also against ca_file); login when smtp_user is set.
ChannelResult SendMail(const AlertMessage& message, const NotifySettings& settings,
                       const NotifySecrets& secrets);
// POST of the message JSON; X-Zelvarin-Delivery always, X-Zelvarin-Signature with a secret.
ChannelResult PostWebhook(const AlertMessage& message, const NotifySettings& settings,
                          const NotifySecrets& secrets);
// The command, started without a shell, gets the JSON on its standard input; exit 0 within
// the time limit counts as delivered.
ChannelResult RunCommand(const AlertMessage& message, const NotifySettings& settings,
                         int timeoutSeconds = kChannelTimeoutSeconds);

// The channel by its name ("mail", "webhook", "command").
ChannelResult SendOn(const QString& channel, const AlertMessage& message,
                     const NotifySettings& settings, const NotifySecrets& secrets);

}  // namespace zelvarin
