#include "cli/cli_notify.h"

#include "cli/command_line.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_sender.h"
#include "core/notify/outbox_store.h"

namespace zelvarin {

namespace {

const QString kDb = QStringLiteral("db");
const QString kConfig = QStringLiteral("config");
// A flush or digest run by hand may take longer than a check's delivery.
constexpr int kFlushBudgetSeconds = 300;

// Settings and secrets for sending; false after saying why on err.
bool LoadForSending(const CommandLine& cl, NotifySettings& settings, NotifySecrets& secrets,
                    std::FILE* err) {
    settings = ReadNotifySettings(ConfigPath(cl));
    QString error;
    if (!ReadSecretFiles(settings, secrets, error)) {
        PrintLine(err, error);
        return false;
    }
    if (settings.channels().isEmpty()) {
        PrintLine(err, QStringLiteral("%1: [notify] 中没有设置任何通道（smtp_url 与 mail_to、"
                                      "webhook_url 或 command）")
                           .arg(ConfigPath(cl)));
        return false;
    }
    return true;
}

int ExitOf(const DeliveryReport& report, std::FILE* err) {
    PrintLine(err, QStringLiteral("已发送 %1 条，失败 %2 条，发件箱中待发送 %3 条")
                       .arg(report.delivered)
                       .arg(report.failed)
                       .arg(report.remaining));
    if (!report.lastError.isEmpty()) PrintLine(err, report.lastError);
    if (!report.db) {
        PrintLine(err, report.db.description());
        return 2;
    }
    return report.remaining == 0 ? 0 : 1;
}

int Test(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("notify test [--config FILE]"),
                   QStringLiteral("Sends one test message through each channel set and prints "
                                  "each result.\nExit 0: all delivered; 1: some failed; 2: an "
                                  "error."));
    AddConfigOption(cl);
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    NotifySettings settings;
    NotifySecrets secrets;
    if (!LoadForSending(cl, settings, secrets, err)) return 2;
    int code = 0;
    for (const ChannelTest& t : SendTestMessages(settings, secrets, LocalSensorName())) {
        PrintLine(out, t.channel + u'\t' +
                           (t.result.ok ? QStringLiteral("成功")
                                        : QStringLiteral("失败：") + t.result.error));
        if (!t.result.ok) code = 1;
    }
    return code;
}

int FlushOrDigest(const QStringList& args, bool digest, std::FILE* out, std::FILE* err) {
    CommandLine cl(digest ? QStringLiteral("notify digest --db FILE [--config FILE]")
                          : QStringLiteral("notify flush --db FILE [--config FILE]"),
                   digest ? QStringLiteral("Sends the digest of the open incidents now. Exit 0: "
                                           "all delivered; 1: some stay\nin the outbox; 2: an "
                                           "error.")
                          : QStringLiteral("Tries every undelivered message now, whatever its "
                                           "backoff. Exit 0: all\ndelivered; 1: some stay in the "
                                           "outbox; 2: an error."));
    cl.addOption({kDb, QStringLiteral("The filing database."), QStringLiteral("FILE")});
    AddConfigOption(cl);
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    NotifySettings settings;
    NotifySecrets secrets;
    if (!LoadForSending(cl, settings, secrets, err)) return 2;
    MemoryConnection conn;
    if (DbResult r = conn.openForRecording(cl.value(kDb)); !r) {
        PrintLine(err, cl.value(kDb) + QStringLiteral(": ") + r.description());
        return 2;
    }
    if (digest) {
        if (DbResult r = QueueDigest(conn.store().database(), settings, LocalSensorName(),
                                     QDateTime::currentDateTime());
            !r) {
            PrintLine(err, r.description());
            return 2;
        }
    }
    return ExitOf(
        DeliverOutbox(conn.store().database(), settings, secrets, true, kFlushBudgetSeconds), err);
}

}  // namespace

void AddConfigOption(CommandLine& cl) {
    cl.addOption({kConfig,
                  QStringLiteral("The settings file (default: $XDG_CONFIG_HOME/Zelvarin/"
                                 "Zelvarin.conf)."),
                  QStringLiteral("FILE")});
}

QString ConfigPath(const CommandLine& cl) {
    return cl.isSet(kConfig) ? cl.value(kConfig) : DefaultSettingsPath();
}

void DeliverAfterCheck(const MemoryStore& store, const QString& configPath, std::FILE* err) {
    const NotifySettings settings = ReadNotifySettings(configPath);
    NotifySecrets secrets;
    QString error;
    OutboxStatus waiting;
    if (!OutboxStore(store.database()).status(waiting) || waiting.undelivered == 0) return;
    if (!ReadSecretFiles(settings, secrets, error)) {
        PrintLine(err, error + QStringLiteral("；通知留在发件箱中"));
        return;
    }
    const DeliveryReport report =
        DeliverOutbox(store.database(), settings, secrets, true, kCheckDeliveryBudgetSeconds);
    if (!report.db)
        PrintLine(err, QStringLiteral("通知未发送：") + report.db.description());
    else if (report.remaining > 0)
        PrintLine(err, QStringLiteral("发件箱中仍有 %1 条通知待发送；%2")
                           .arg(report.remaining)
                           .arg(report.lastError));
}

int RunCliNotify(const QStringList& args, std::FILE* out, std::FILE* err) {
    const QString sub = args.value(0);
    if (sub == QLatin1String("test")) return Test(args.mid(1), out, err);
    if (sub == QLatin1String("flush")) return FlushOrDigest(args.mid(1), false, out, err);
    if (sub == QLatin1String("digest")) return FlushOrDigest(args.mid(1), true, out, err);
    const QString usage = QStringLiteral("usage: zelvarin-cli notify test|flush|digest [options]");
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
        PrintLine(out, usage);
        return 0;
    }
    PrintLine(err, usage);
    return 2;
}

}  // namespace zelvarin
