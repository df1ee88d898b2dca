/*
 * Implements the notify subcommands and the delivery step a check runs afterwards. RunCliNotify
 * picks test, flush, digest or retry from the first argument and hands the rest to a helper that
 * parses its own options. Test reads settings and secret files and sends through each channel
 * without opening a database. Flush and digest open the filing database for recording, and digest
 * first queues a digest; both then deliver the outbox within a time budget and list what stays.
 * Retry asks the outbox store to queue the given IDs again. DeliverAfterCheck uses the same
 * settings path and delivery call with a shorter budget and only reports on err.
 */
#include "cli/cli_notify.h"

#include "cli/command_line.h"
#include "core/memory/memory_database.h"
#include "core/notify/notify_sender.h"
#include "core/notify/outbox_store.h"

#include <QSqlDatabase>

namespace zelvarin {

namespace {

// Option names used both when an option is added and when it is read, so AddConfigOption and
// ConfigPath stay in step.
const QString kDb = QStringLiteral("db");
const QString kConfig = QStringLiteral("config");
// A flush or digest run by hand may take longer than a check's delivery.
constexpr int kFlushBudgetSeconds = 300;

// Settings and secrets for sending; false after saying why on err.
bool LoadForSending(const CommandLine& cl, NotifySettings& settings, NotifySecrets& secrets,
                    std::FILE* err) {
    // The path falls back to the default settings file when --config is absent.
    settings = ReadNotifySettings(ConfigPath(cl));
    QString error;
    if (!ReadSecretFiles(settings, secrets, error)) {
        PrintLine(err, error);
        return false;
    }
    // Readable secrets are not enough: with no channel set there is nothing to send, so test,
    // flush and digest all stop here with exit 2.
    if (settings.channels().isEmpty()) {
        PrintLine(err, QStringLiteral("%1: [notify] 中没有设置任何通道（smtp_url 与 mail_to、"
                                      "webhook_url 或 command）")
                           .arg(ConfigPath(cl)));
        return false;
    }
    return true;
}

// Second precision, local to the QDateTime given; no time zone is printed.
QString TimeText(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// What is left in the outbox, one line an entry on out: what waits (and until when) and what
// was given up (and why).
DbResult ListUndelivered(const QSqlDatabase& db, const NotifySettings& settings, std::FILE* out) {
    QVector<OutboxEntry> entries;
    // A failed read is returned as is, so the caller ends with exit 2 through ExitOf.
    if (DbResult r = OutboxStore(db).undelivered(entries); !r) return r;
    for (const OutboxEntry& e : entries) {
        QString detail = QStringLiteral("已尝试 %1 次").arg(e.attempts);
        if (!e.lastError.isEmpty()) detail += QStringLiteral("：") + e.lastError;
        // Marks only waiting entries whose channel is missing from this machine's settings;
        // given-up entries get no such note.
        if (!e.givenUp() && !settings.channels().contains(e.channel))
            detail += QStringLiteral("（本机未设置此通道）");
        // Tab-separated columns: ID, channel, state, time, detail. The time is when the entry was
        // given up, or when it is next tried if it waits.
        PrintLine(out, QStringList{QString::number(e.id), e.channel,
                                   e.givenUp() ? QStringLiteral("已放弃") : QStringLiteral("等待"),
                                   TimeText(e.givenUp() ? e.givenUpAt : e.nextTry), detail}
                           .join(u'\t'));
    }
    return {};
}

// Prints the notes and counts on err, then maps the report to an exit code: 2 if the database step
// failed, else 0 only when nothing remains and nothing was given up (remaining 0 and givenUp 1
// gives 1).
int ExitOf(const DeliveryReport& report, std::FILE* err) {
    for (const QString& note : report.notes) PrintLine(err, note);
    PrintLine(err, QStringLiteral("已发送 %1 条，失败 %2 条，发件箱中待发送 %3 条，已放弃 %4 条")
                       .arg(report.delivered)
                       .arg(report.failed)
                       .arg(report.remaining)
                       .arg(report.givenUp));
    // Checked after the counts are printed, so a database failure still shows how far delivery
    // got.
    if (!report.db) {
        PrintLine(err, report.db.description());
        return 2;
    }
    return report.remaining == 0 && report.givenUp == 0 ? 0 : 1;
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
    // Every channel is tried and printed even after one fails; a single failure makes the exit 1.
    for (const ChannelTest& t : SendTestMessages(settings, secrets, LocalSensorName())) {
        PrintLine(out, t.channel + u'\t' +
                           (t.result.ok ? QStringLiteral("成功")
                                        : QStringLiteral("失败：") + t.result.error));
        if (!t.result.ok) code = 1;
    }
    return code;
}

int FlushOrDigest(const QStringList& args, bool digest, std::FILE* out, std::FILE* err) {
    CommandLine cl(digest ? QStringLiteral("notify digest --db FILE|URI [--config FILE]")
                          : QStringLiteral("notify flush --db FILE|URI [--config FILE]"),
                   QStringLiteral("%1 and lists what is left in the outbox: what waits for a later "
                                  "try, and what was\ngiven up. Exit 0: nothing left; 1: messages "
                                  "wait or were given up; 2: an error.")
                       .arg(digest ? QStringLiteral("Sends the digest of the open incidents now "
                                                    "with every message that is due,")
                                   : QStringLiteral("Sends every message that is due now")));
    cl.addOption({kDb, QStringLiteral("The filing database."), QStringLiteral("FILE")});
    AddConfigOption(cl);
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    // Checked after parsing, so --help still works without --db.
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    NotifySettings settings;
    NotifySecrets secrets;
    // Settings and secrets come first, so a bad configuration stops before the database is opened.
    if (!LoadForSending(cl, settings, secrets, err)) return 2;
    MemoryConnection conn;
    if (DbResult r = conn.openForRecording(cl.value(kDb)); !r) {
        PrintLine(err, cl.value(kDb) + QStringLiteral(": ") + r.description());
        return 2;
    }
    const QSqlDatabase db = conn.store().database();
    // The digest is queued before delivery so it goes out in the same run with everything else
    // that is due.
    if (digest) {
        if (DbResult r = QueueDigest(db, settings, LocalSensorName(), QDateTime::currentDateTime());
            !r) {
            PrintLine(err, r.description());
            return 2;
        }
    }
    DeliveryOptions options;
    options.budgetSeconds = kFlushBudgetSeconds;
    DeliveryReport report = DeliverOutbox(db, settings, secrets, options);
    // The listing runs only if delivery's database step succeeded; its own result then replaces
    // report.db, so a failed listing also yields exit 2.
    if (report.db) report.db = ListUndelivered(db, settings, out);
    return ExitOf(report, err);
}

int Retry(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("notify retry --db FILE|URI [ID...]"),
                   QStringLiteral("Queues messages again, due now and with their attempts counted "
                                  "afresh: the given IDs\n(given up or waiting), or every message "
                                  "given up. Exit 0: done; 2: an unknown ID\nor another error "
                                  "(nothing changed)."));
    cl.addOption({kDb, QStringLiteral("The filing database."), QStringLiteral("FILE")});
    if (auto code = cl.parse(args, -1, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    QVector<qint64> ids;
    // Every ID is checked before the database is opened: "12" is accepted, while "0", "-3" and "x"
    // are usage errors.
    for (const QString& text : cl.positional()) {
        bool number = false;
        const qint64 id = text.toLongLong(&number);
        if (!number || id <= 0) return cl.usageError(err, QStringLiteral("not an ID: ") + text);
        ids.append(id);
    }
    MemoryConnection conn;
    if (DbResult r = conn.openForRecording(cl.value(kDb)); !r) {
        PrintLine(err, cl.value(kDb) + QStringLiteral(": ") + r.description());
        return 2;
    }
    QVector<OutboxEntry> requeued;
    QVector<qint64> unknown;
    if (DbResult r = OutboxStore(conn.store().database())
                         .requeue(ids, QDateTime::currentDateTime(), requeued, unknown);
        !r) {
        PrintLine(err, r.description());
        return 2;
    }
    // When any ID is unknown, no requeued entry is printed and the exit is 2.
    if (!unknown.isEmpty()) {
        QStringList texts;
        for (qint64 id : unknown) texts << QString::number(id);
        PrintLine(err, QStringLiteral("发件箱中没有这些待发送或已放弃的通知：") + texts.join(u' ') +
                           QStringLiteral("；未作任何更改"));
        return 2;
    }
    for (const OutboxEntry& e : requeued)
        PrintLine(out, QString::number(e.id) + u'\t' + e.channel + QStringLiteral("\t已重新排队"));
    // The count goes to err and the per-entry lines to out, so out holds only the tab-separated
    // list.
    PrintLine(err, QStringLiteral("已重新排队 %1 条通知").arg(requeued.size()));
    return 0;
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

// A failed status read returns without a word, and settings and secrets are read only when
// something waits, so an empty outbox never touches the secret files.
void DeliverAfterCheck(const MemoryStore& store, const QString& configPath, std::FILE* err) {
    OutboxStatus before;
    if (!OutboxStore(store.database()).status(before)) return;
    // Starts from the count before delivery; the report's count replaces it only when delivery's
    // database step succeeded.
    int givenUp = before.givenUp;
    if (before.waiting > 0) {
        const NotifySettings settings = ReadNotifySettings(configPath);
        NotifySecrets secrets;
        QString error;
        if (!ReadSecretFiles(settings, secrets, error)) {
            PrintLine(err, error + QStringLiteral("；通知留在发件箱中"));
            return;
        }
        DeliveryOptions options;
        // A check gets 60 seconds, against 300 for a manual flush or digest.
        options.budgetSeconds = kCheckDeliveryBudgetSeconds;
        const DeliveryReport report = DeliverOutbox(store.database(), settings, secrets, options);
        for (const QString& note : report.notes) PrintLine(err, note);
        if (!report.db)
            PrintLine(err, QStringLiteral("通知未发送：") + report.db.description());
        else if (report.remaining > 0)
            PrintLine(err,
                      QStringLiteral("发件箱中仍有 %1 条通知待发送").arg(report.remaining) +
                          (report.lastError.isEmpty() ? QString()
                                                      : QStringLiteral("；") + report.lastError));
        if (report.db) givenUp = report.givenUp;
    }
    // Never tried again by itself: it waits for a person.
    if (givenUp > 0)
        PrintLine(err, QStringLiteral("发件箱中有 %1 条通知已放弃发送（notify flush 列出，"
                                      "notify retry 重新排队）")
                           .arg(givenUp));
}

// Dispatches on the first argument. -h and --help print the usage on out with exit 0; anything
// else, including no argument, prints it on err with exit 2.
int RunCliNotify(const QStringList& args, std::FILE* out, std::FILE* err) {
    const QString sub = args.value(0);
    if (sub == QLatin1String("test")) return Test(args.mid(1), out, err);
    if (sub == QLatin1String("flush")) return FlushOrDigest(args.mid(1), false, out, err);
    if (sub == QLatin1String("digest")) return FlushOrDigest(args.mid(1), true, out, err);
    if (sub == QLatin1String("retry")) return Retry(args.mid(1), out, err);
    const QString usage =
        QStringLiteral("usage: zelvarin-cli notify test|flush|digest|retry [options]");
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
        PrintLine(out, usage);
        return 0;
    }
    PrintLine(err, usage);
    return 2;
}

}  // namespace zelvarin
