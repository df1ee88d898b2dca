/*
 * Implements the commands that read and change the recorded history: incidents (listing and ack),
 * history, ignore add/list/remove, and expected-online add/remove/list. Each parses its options,
 * requires --db, and opens a MemoryConnection, for recording when it writes and for reading when
 * it lists. Listings return 0 with no output when the database has no schema yet. Store errors go
 * to stderr with exit 2. Subcommand words are dispatched on the first argument, and the rest of
 * the arguments are parsed by the chosen handler.
 */
#include "cli/cli_memory.h"

#include "cli/command_line.h"
#include "core/filing/db_location.h"
#include "core/memory/memory_database.h"
#include "core/memory/memory_json.h"
#include "core/memory/memory_rules.h"
#include "core/memory/strict_input.h"

namespace zelvarin {

namespace {

// Option names that several commands share, so each command spells them the same way.
const QString kDb = QStringLiteral("db");
const QString kJson = QStringLiteral("json");

void AddDbOption(CommandLine& cl) {
    cl.addOption({kDb, QStringLiteral("The filing database: a file, or a postgresql:// URI."),
                  QStringLiteral("FILE")});
}

// Opens the database named by --db; prints why not and returns false when it cannot.
bool Open(const CommandLine& cl, MemoryConnection& conn, bool forWriting, std::FILE* err) {
    const QString path = cl.value(kDb);
    // Writers open for recording and listings open for reading. A failure names the location in
    // its display form.
    const DbResult r = forWriting ? conn.openForRecording(path) : conn.openForReading(path);
    if (!r) PrintLine(err, DisplayLocation(path) + QStringLiteral(": ") + r.description());
    return r.ok();
}

// Prints the store error and gives exit 2, so callers can write return Failed(r, err).
int Failed(const DbResult& r, std::FILE* err) {
    PrintLine(err, r.description());
    return 2;
}

void PrintJson(std::FILE* out, const QByteArray& json) {
    PrintLine(out, QString::fromUtf8(json));
}

// The columns, tab-separated, are: ID, kind, IP, MAC, filed, state, reason, first seen, last seen,
// times seen and note.
QString IncidentLine(const Incident& i) {
    return QStringList{QString::number(i.id),
                       i.kind,
                       i.ip,
                       i.mac,
                       i.filed,
                       IncidentStateName(i.state),
                       i.reason,
                       ReadableTime(i.firstSeen),
                       ReadableTime(i.lastSeen),
                       QString::number(i.timesSeen),
                       i.note}
        .join(u'\t');
}

int ListIncidents(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("incidents --db FILE [--all] [--json]"),
                   QStringLiteral("Lists the open and acknowledged incidents (every incident "
                                  "with --all),\nnewest first, one per line. Exit 0; 2 on "
                                  "errors."));
    AddDbOption(cl);
    cl.addOption({QStringLiteral("all"), QStringLiteral("Closed incidents too.")});
    cl.addOption({kJson, QStringLiteral("One JSON object per incident.")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    MemoryConnection conn;
    if (!Open(cl, conn, false, err)) return 2;
    if (!conn.store().hasSchema()) return 0;  // never recorded into: nothing to list
    QVector<Incident> incidents;
    // Without --all only live incidents are listed, meaning the open and acknowledged ones
    // according to the usage text.
    const IncidentFilter filter =
        cl.isSet(QStringLiteral("all")) ? IncidentFilter::All : IncidentFilter::Live;
    if (DbResult r = conn.store().incidents(filter, incidents); !r) return Failed(r, err);
    for (const Incident& i : incidents) {
        if (cl.isSet(kJson))
            PrintJson(out, IncidentJson(i));
        else
            PrintLine(out, IncidentLine(i));
    }
    return 0;
}

int Acknowledge(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("incidents ack --db FILE [--note TEXT] ID..."),
                   QStringLiteral("Acknowledges incidents: no more notifications for them. Exit "
                                  "0; 2 on errors\n(an unknown or closed ID)."));
    AddDbOption(cl);
    cl.addOption({QStringLiteral("note"), QStringLiteral("A note kept with each incident."),
                  QStringLiteral("TEXT")});
    if (auto code = cl.parse(args, -1, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    if (cl.positional().isEmpty()) return cl.usageError(err, QStringLiteral("missing arguments"));
    QVector<qint64> ids;
    // All IDs are parsed before the database opens, so one bad word means no incident is
    // acknowledged.
    for (const QString& text : cl.positional()) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        // Only positive whole numbers count as IDs: "0" and "-3" are refused like "abc".
        if (!ok || id <= 0) return cl.usageError(err, QStringLiteral("not an ID: ") + text);
        ids.append(id);
    }
    MemoryConnection conn;
    if (!Open(cl, conn, true, err)) return 2;
    int code = 0;
    // Each ID is acknowledged on its own: a failed one prints its error and sets the code to 2,
    // but the remaining IDs are still tried.
    for (qint64 id : ids)
        if (DbResult r = conn.store().acknowledge(id, cl.value(QStringLiteral("note"))); !r)
            code = Failed(r, err);
    return code;
}

}  // namespace

int RunCliIncidents(const QStringList& args, std::FILE* out, std::FILE* err) {
    // Only a leading "ack" goes to Acknowledge, without that word. Any other argument list, empty
    // included, goes to the listing.
    if (args.value(0) == QLatin1String("ack")) return Acknowledge(args.mid(1), out, err);
    return ListIncidents(args, out, err);
}

int RunCliHistory(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("history --db FILE (--ip IP | --mac MAC) [--json]"),
                   QStringLiteral("Every sighting of an address or a MAC: which MACs an address "
                                  "had, which\naddresses a MAC had. Exit 0; 2 on errors."));
    AddDbOption(cl);
    cl.addOption({QStringLiteral("ip"), QStringLiteral("The sightings of this address."),
                  QStringLiteral("IP")});
    cl.addOption({QStringLiteral("mac"), QStringLiteral("The sightings of this MAC."),
                  QStringLiteral("MAC")});
    cl.addOption({kJson, QStringLiteral("One JSON object per sighting.")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    const bool byIp = cl.isSet(QStringLiteral("ip"));
    // The two are equal when both options or neither are given, so exactly one of --ip and --mac
    // is accepted.
    if (byIp == cl.isSet(QStringLiteral("mac")))
        return cl.usageError(err, QStringLiteral("give one of --ip and --mac"));
    const QString key = cl.value(byIp ? QStringLiteral("ip") : QStringLiteral("mac"));
    QString refusal;
    // The key is checked before opening, so a malformed IP or MAC never reaches the store.
    if (byIp && !IsCanonicalIpv4(key, &refusal)) return cl.usageError(err, refusal);
    if (!byIp && !NormalizedMac(key))
        return cl.usageError(err, QStringLiteral("not a MAC address: ") + key);
    MemoryConnection conn;
    if (!Open(cl, conn, false, err)) return 2;
    // A database that was never recorded into has no history, and that is not an error.
    if (!conn.store().hasSchema()) return 0;
    QVector<Sighting> sightings;
    const DbResult r =
        byIp ? conn.store().historyOfIp(key, sightings) : conn.store().historyOfMac(key, sightings);
    if (!r) return Failed(r, err);
    for (const Sighting& s : sightings) {
        if (cl.isSet(kJson))
            PrintJson(out, SightingJson(s));
        else
            PrintLine(out, QStringList{s.ip, s.mac, s.name, s.workgroup, ReadableTime(s.firstSeen),
                                       ReadableTime(s.lastSeen), QString::number(s.timesSeen)}
                               .join(u'\t'));
    }
    return 0;
}

namespace {

int AddIgnoreRule(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(
        QStringLiteral("ignore add --db FILE (--mac MAC | --mac-prefix XX-XX-XX | --ip IP | "
                       "--ip-range FIRST-LAST)\n       [--kind KIND] [--until YYYY-MM-DD] "
                       "[--note TEXT]"),
        QStringLiteral("Adds an ignore rule: matching findings open no incident and close an "
                       "open one.\nPrints the rule's ID. Exit 0; 2 on errors."));
    AddDbOption(cl);
    const QStringList matches{QStringLiteral("mac"), QStringLiteral("mac-prefix"),
                              QStringLiteral("ip"), QStringLiteral("ip-range")};
    for (const QString& m : matches)
        cl.addOption({m, QStringLiteral("Match by ") + m + u'.', m.toUpper()});
    cl.addOption({QStringLiteral("kind"), QStringLiteral("Only incidents of this kind."),
                  QStringLiteral("KIND")});
    cl.addOption({QStringLiteral("until"), QStringLiteral("The last day the rule holds."),
                  QStringLiteral("YYYY-MM-DD")});
    cl.addOption({QStringLiteral("note"), QStringLiteral("Why."), QStringLiteral("TEXT")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    IgnoreRule rule;
    int given = 0;
    // The last option set wins, but given counts them all, so two match options are refused below.
    for (const QString& m : matches) {
        if (!cl.isSet(m)) continue;
        ++given;
        // The names come from matches, which the dereferenced lookup is expected to know.
        rule.match = *IgnoreMatchFromName(m);
        rule.first = cl.value(m);
    }
    if (given != 1)
        return cl.usageError(err,
                             QStringLiteral("give one of --mac, --mac-prefix, --ip, --ip-range"));
    if (rule.match == IgnoreMatch::IpRange) {
        const QStringList ends = rule.first.split(u'-');
        if (ends.size() != 2)
            return cl.usageError(err, QStringLiteral("--ip-range must be FIRST-LAST"));
        rule.first = ends[0];
        rule.last = ends[1];
    }
    rule.kind = cl.value(QStringLiteral("kind"));
    rule.until = cl.value(QStringLiteral("until"));
    rule.note = cl.value(QStringLiteral("note"));
    QString error;
    // The rule is checked before the database opens, so an invalid rule never opens it for
    // writing. The printed ID is read from the checked rule after the add.
    auto checked = CheckedIgnoreRule(rule, error);
    if (!checked) {
        PrintLine(err, error);
        return 2;
    }
    MemoryConnection conn;
    if (!Open(cl, conn, true, err)) return 2;
    if (DbResult r = conn.store().addIgnoreRule(*checked); !r) return Failed(r, err);
    PrintLine(out, QString::number(checked->id));
    return 0;
}

int ListIgnoreRules(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("ignore list --db FILE [--json]"),
                   QStringLiteral("Lists the ignore rules. Exit 0; 2 on errors."));
    AddDbOption(cl);
    cl.addOption({kJson, QStringLiteral("One JSON object per rule.")});
    if (auto code = cl.parse(args, 0, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    MemoryConnection conn;
    if (!Open(cl, conn, false, err)) return 2;
    if (!conn.store().hasSchema()) return 0;
    QVector<IgnoreRule> rules;
    if (DbResult r = conn.store().ignoreRules(rules); !r) return Failed(r, err);
    for (const IgnoreRule& rule : rules) {
        if (cl.isSet(kJson))
            PrintJson(out, IgnoreRuleJson(rule));
        else
            PrintLine(out,
                      QStringList{QString::number(rule.id), IgnoreMatchName(rule.match),
                                  rule.last.isEmpty() ? rule.first : rule.first + u'-' + rule.last,
                                  rule.kind, rule.until, rule.note}
                          .join(u'\t'));
    }
    return 0;
}

int RemoveIgnoreRule(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("ignore remove --db FILE ID"),
                   QStringLiteral("Removes an ignore rule. Exit 0; 2 on errors (an unknown ID)."));
    AddDbOption(cl);
    if (auto code = cl.parse(args, 1, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    bool ok = false;
    // Parse one positional as the ID. Unlike ack, there is no positivity check here: any number
    // that parses goes to the store.
    const qint64 id = cl.positional().first().toLongLong(&ok);
    if (!ok) return cl.usageError(err, QStringLiteral("not an ID: ") + cl.positional().first());
    MemoryConnection conn;
    if (!Open(cl, conn, true, err)) return 2;
    if (DbResult r = conn.store().removeIgnoreRule(id); !r) return Failed(r, err);
    return 0;
}

// Shared by ignore and expected-online: prints the refusal and that command's usage, and exits
// with 2.
int SubcommandMissing(const QString& usage, std::FILE* err) {
    PrintLine(err, QStringLiteral("missing or unknown subcommand"));
    PrintLine(err, QStringLiteral("usage: zelvarin-cli ") + usage);
    return 2;
}

}  // namespace

int RunCliIgnore(const QStringList& args, std::FILE* out, std::FILE* err) {
    const QString sub = args.value(0);
    // Each handler gets the arguments after its subcommand word.
    if (sub == QLatin1String("add")) return AddIgnoreRule(args.mid(1), out, err);
    if (sub == QLatin1String("list")) return ListIgnoreRules(args.mid(1), out, err);
    if (sub == QLatin1String("remove")) return RemoveIgnoreRule(args.mid(1), out, err);
    return SubcommandMissing(QStringLiteral("ignore add|list|remove --db FILE ..."), err);
}

int RunCliExpectedOnline(const QStringList& args, std::FILE* out, std::FILE* err) {
    const QString sub = args.value(0);
    // The subcommand is checked before the CommandLine is built, because the usage text and the
    // options depend on it.
    if (sub != QLatin1String("add") && sub != QLatin1String("remove") &&
        sub != QLatin1String("list"))
        return SubcommandMissing(
            QStringLiteral("expected-online add|remove|list --db FILE [--ip IP]"), err);
    const bool list = sub == QLatin1String("list");
    CommandLine cl(
        list ? QStringLiteral("expected-online list --db FILE")
             : QStringLiteral("expected-online ") + sub + QStringLiteral(" --db FILE --ip IP"),
        QStringLiteral("Machines expected online: two runs in a row without an "
                       "answer from one raise\nan incident. add refuses an IP that is "
                       "not filed. Exit 0; 2 on errors."));
    AddDbOption(cl);
    // --ip is declared only for add and remove.
    if (!list)
        cl.addOption(
            {QStringLiteral("ip"), QStringLiteral("The filed address."), QStringLiteral("IP")});
    if (auto code = cl.parse(args.mid(1), 0, out, err)) return *code;
    if (!cl.isSet(kDb)) return cl.usageError(err, QStringLiteral("--db is required"));
    MemoryConnection conn;
    if (list) {
        if (!Open(cl, conn, false, err)) return 2;
        if (!conn.store().hasSchema()) return 0;
        QVector<MachineExpectedOnline> machines;
        if (DbResult r = conn.store().expectedOnline(machines); !r) return Failed(r, err);
        for (const MachineExpectedOnline& m : machines)
            PrintLine(out, QStringList{m.ip, m.mac, QString::number(m.silentRuns)}.join(u'\t'));
        return 0;
    }
    const QString ip = cl.value(QStringLiteral("ip"));
    // Tested with isSet rather than with the value, so a missing --ip gets this message and an
    // empty one goes on to the IPv4 check.
    if (!cl.isSet(QStringLiteral("ip")))
        return cl.usageError(err, QStringLiteral("--ip needs an IP address"));
    if (QString refusal; !IsCanonicalIpv4(ip, &refusal)) return cl.usageError(err, refusal);
    if (!Open(cl, conn, true, err)) return 2;
    MemoryStore store = conn.store();
    // Every expected machine with this IP is cleared. An IP that is not expected clears nothing
    // and still exits 0.
    if (sub == QLatin1String("remove")) {
        QVector<MachineExpectedOnline> machines;
        if (DbResult r = store.expectedOnline(machines); !r) return Failed(r, err);
        for (const MachineExpectedOnline& m : machines)
            if (m.ip == ip)
                if (DbResult r = store.setExpectedOnline(m.recordId, false); !r)
                    return Failed(r, err);
        return 0;
    }
    qint64 id = 0;
    if (DbResult r = store.recordIdOfIp(ip, id); !r) return Failed(r, err);
    // An ID of 0 means no filing record holds this IP, and add refuses it.
    if (id == 0) {
        PrintLine(err, QStringLiteral("IP地址 %1 没有备案").arg(ip));
        return 2;
    }
    if (DbResult r = store.setExpectedOnline(id, true); !r) return Failed(r, err);
    return 0;
}

}  // namespace zelvarin
