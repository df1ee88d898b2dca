/*
 * Delivers one alert over one of three channels and reports the outcome as a ChannelResult: SMTP
 * mail and an HTTP webhook go through libcurl, and a local command runs through QProcess.
 * NewHandle builds a libcurl easy handle with the URL, the allowed protocols, time limits and
 * certificate checks. SendMail and PostWebhook add their own options, run the transfer to
 * completion and turn libcurl's error or the server's reply into a result. That result marks
 * failures that trying again would not change. SendOn picks the sender by channel name and refuses
 * a channel whose settings are incomplete.
 */
#include "core/notify/channels.h"

#include <QDateTime>
#include <QProcess>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zelvarin {

namespace {

// The mail bytes and how many of them libcurl has already read.
struct Upload {
    QByteArray bytes;
    qsizetype at = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    // Hands over at most the buffer libcurl offers; once every byte is out, n is 0, which ends the
    // upload.
    const size_t n = qMin<size_t>(size * count, size_t(upload->bytes.size() - upload->at));
    memcpy(buffer, upload->bytes.constData() + upload->at, n);
    upload->at += qsizetype(n);
    return n;
}

// The reply body is not needed, but returning the full size keeps libcurl from treating the write
// as failed.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

CurlHandle NewHandle(const NotifySettings& settings, const QString& url, const char* protocols,
                     int timeoutSeconds) {
    static std::once_flag once;
    // curl_global_init has to run before handles are made, and call_once runs it only once even
    // when several threads send at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) return h;
    CURL* c = h.get();
    // libcurl copies string options when they are set, so the temporary UTF-8 buffer may go away
    // after this call.
    curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    // Keeps libcurl from using signals for its timeouts and name lookups.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeoutSeconds));
    // The connect phase gets at most 10 seconds: a 30-second timeout connects within 10, and a
    // 5-second one within 5.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMin(timeoutSeconds, 10)));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, settings.caFile.toUtf8().constData());
    return h;
}

ChannelResult Failure(CURLcode code, const char* detail, bool permanent = false) {
    // Prefers the detailed text from libcurl's error buffer and falls back to the generic text for
    // the code when that buffer is empty.
    QString text = QString::fromUtf8(detail && *detail ? detail : curl_easy_strerror(code));
    return {false, text, permanent};
}

}  // namespace

ChannelResult SendMail(const AlertMessage& message, const NotifySettings& settings,
                       const NotifySecrets& secrets, int timeoutSeconds) {
    if (const QString problem = TransportProblem(settings.smtpUrl, true); !problem.isEmpty())
        return {false, problem};
    // Checked before a handle is made, so a missing recipient fails without touching the network.
    if (settings.mailTo.isEmpty()) return {false, QStringLiteral("未设置收件人")};
    CurlHandle h = NewHandle(settings, settings.smtpUrl, "smtp,smtps", timeoutSeconds);
    if (!h) return {false, QStringLiteral("libcurl 初始化失败")};
    CURL* c = h.get();
    // Beyond loopback a stripped STARTTLS offer fails the delivery instead of sending in clear.
    if (!IsLoopbackUrl(settings.smtpUrl))
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QString from =
        settings.mailFrom.isEmpty() ? QStringLiteral("zelvarin@localhost") : settings.mailFrom;
    // SMTP's MAIL FROM and RCPT TO take each address in angle brackets.
    const QByteArray fromAddress = '<' + from.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, fromAddress.constData());
    curl_slist* rcpt = nullptr;
    for (const QString& to : settings.mailTo)
        rcpt = curl_slist_append(rcpt, ('<' + to.toUtf8() + '>').constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(rcpt,
                                                                         &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    const QByteArray user = settings.smtpUser.toUtf8();
    const QByteArray password = secrets.smtpPassword.toUtf8();
    if (!settings.smtpUser.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // The whole mail is built once and read out through ReadUpload; upload stays on the stack
    // until curl_easy_perform returns.
    Upload upload{MailBytes(message, from, settings.mailTo, QDateTime::currentDateTime())};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // The buffer is zero-filled, so an error without detail leaves it empty and Failure falls back
    // to the text for the code.
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        long reply = 0;  // the server's last reply code; 0 when it never answered
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
        // A 5xx last reply marks the failure permanent; no answer (0) or a 4xx reply leaves it
        // open to a retry.
        return Failure(code, detail, IsPermanentSmtpReply(reply));
    }
    return {true, QString()};
}

ChannelResult PostWebhook(const AlertMessage& message, const NotifySettings& settings,
                          const NotifySecrets& secrets, int timeoutSeconds) {
    if (const QString problem = TransportProblem(settings.webhookUrl, false); !problem.isEmpty())
        return {false, problem};
    CurlHandle h = NewHandle(settings, settings.webhookUrl, "http,https", timeoutSeconds);
    if (!h) return {false, QStringLiteral("libcurl 初始化失败")};
    CURL* c = h.get();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
    headers = curl_slist_append(
        headers, ("X-Zelvarin-Delivery: " + message.deliveryId.toUtf8()).constData());
    if (!secrets.webhookSecret.isEmpty())
        headers = curl_slist_append(headers, ("X-Zelvarin-Signature: " +
                                              WebhookSignature(message.json, secrets.webhookSecret))
                                                 .constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                           &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so the body is read straight from message.json, which
    // outlives curl_easy_perform.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, message.json.constData());
    // The size is given explicitly, so the body is not measured by searching for a zero byte.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(message.json.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Discard);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c);
    // A transport failure carries no HTTP status and is never marked permanent.
    if (code != CURLE_OK) return Failure(code, detail);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Any status outside 2xx fails: 404 is permanent, while 408, 429 and 503 may be retried.
    if (status < 200 || status > 299)
        return {false, QStringLiteral("接收方返回 HTTP %1").arg(status),
                IsPermanentHttpStatus(status)};
    return {true, QString()};
}

ChannelResult RunCommand(const AlertMessage& message, const NotifySettings& settings,
                         int timeoutSeconds) {
    // splitCommand honours quoting, and no shell runs, so pipes and redirections reach the program
    // as plain arguments.
    QStringList args = QProcess::splitCommand(settings.command);
    if (args.isEmpty()) return {false, QStringLiteral("未设置命令")};
    QProcess p;
    // The child's standard error goes to this process's standard error, and its standard output is
    // thrown away.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(args.takeFirst(), args);
    // A program that cannot start within 5 seconds is reported apart from one that runs too long.
    if (!p.waitForStarted(5000))
        return {false, QStringLiteral("命令无法启动：%1").arg(p.errorString())};
    p.write(CommandInput(message));
    // Closing standard input marks the end of the JSON, so a command that reads to end of file can
    // finish.
    p.closeWriteChannel();
    // After the time limit the child is killed and waited for briefly, and the attempt still
    // counts as failed.
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        p.kill();
        p.waitForFinished(2000);
        return {false, QStringLiteral("命令超过 %1 秒未结束，已终止").arg(timeoutSeconds)};
    }
    // A crash and a non-zero exit code get separate messages.
    if (p.exitStatus() != QProcess::NormalExit) return {false, QStringLiteral("命令异常结束")};
    if (p.exitCode() != 0) return {false, QStringLiteral("命令以退出码 %1 结束").arg(p.exitCode())};
    return {true, QString()};
}

ChannelResult SendOn(const QString& channel, const AlertMessage& message,
                     const NotifySettings& settings, const NotifySecrets& secrets,
                     int timeoutSeconds) {
    if (channel == QLatin1String("mail") && settings.mailSet())
        return SendMail(message, settings, secrets, timeoutSeconds);
    if (channel == QLatin1String("webhook") && settings.webhookSet())
        return PostWebhook(message, settings, secrets, timeoutSeconds);
    if (channel == QLatin1String("command") && settings.commandSet())
        return RunCommand(message, settings, timeoutSeconds);
    return {false, QStringLiteral("通道 %1 未设置").arg(channel)};
}

ChannelResult SendOn(const QString& channel, const AlertMessage& message,
                     const NotifySettings& settings, const NotifySecrets& secrets) {
    return SendOn(channel, message, settings, secrets, settings.timeoutSeconds);
}

// 550 is permanent; 451 and 0 (no reply) are not.
bool IsPermanentSmtpReply(long code) {
    return code >= 500 && code <= 599;
}

// 404 gives true; 408, 429 and 500 give false.
bool IsPermanentHttpStatus(long status) {
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

}  // namespace zelvarin
