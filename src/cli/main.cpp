// zelvarin-cli: what Zelvarin does without a person at the screen, for scripts and cron.
#include "cli/cli_check.h"
#include "cli/cli_compare.h"
#include "cli/cli_db.h"
#include "cli/cli_import_scan.h"
#include "cli/cli_memory.h"
#include "cli/cli_notify.h"
#include "cli/cli_scan.h"
#include "cli/cli_vendor.h"
#include "cli/cli_workbook.h"
#include "cli/command_line.h"
#include "core/filing/db_location.h"
#include "core/filing/located_engine.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// One subcommand: its name as typed, its line in the overview, and the function that runs it with
// the arguments after the name.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& args, std::FILE* out, std::FILE* err);
};

// Lookup is by exact name in this order, and the overview lists the commands in the same order.
const Command kCommands[] = {
    {"scan", "scan an address range and print its rows", zelvarin::RunCliScan},
    {"compare", "compare a scan file with a filing database", zelvarin::RunCliCompare},
    {"report", "compare and write the findings report (TXT or HTML)", zelvarin::RunCliReport},
    {"check", "scan, compare with a filing database, report: one step", zelvarin::RunCliCheck},
    {"db", "back up, restore, compact, initialise or copy a filing database", zelvarin::RunCliDb},
    {"import-scan", "file a scan file's rows into a filing database", zelvarin::RunCliImportScan},
    {"export", "write the filing table of a database as a workbook", zelvarin::RunCliExport},
    {"import", "file a workbook sheet's rows into a filing database", zelvarin::RunCliImport},
    {"incidents", "list or acknowledge the incidents that checks raised",
     zelvarin::RunCliIncidents},
    {"history", "every sighting of an address or a MAC", zelvarin::RunCliHistory},
    {"ignore", "add, list or remove ignore rules", zelvarin::RunCliIgnore},
    {"expected-online", "mark filed machines that should always answer",
     zelvarin::RunCliExpectedOnline},
    {"notify", "send a test message, the outbox now, or the daily digest", zelvarin::RunCliNotify},
    {"vendor", "the maker behind each MAC", zelvarin::RunCliVendor},
};

// A server named with a mode that does not check its certificate: said once, before the
// command connects.
void WarnAboutConnections(const QStringList& args) {
    // Holds the warnings already printed, so each distinct warning appears once however many
    // options produce it.
    QStringList said;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString value;
        for (const char* option : {"--db", "--from", "--to"}) {
            const QString name = QLatin1String(option);
            // Both --db X and --db=X are recognised; any other argument leaves value empty for
            // this position.
            if (args[i] == name) value = args.value(i + 1);
            if (args[i].startsWith(name + u'=')) value = args[i].mid(name.size() + 1);
        }
        // Called for every argument, with an empty value where the argument is none of the three
        // options.
        const QString warning = zelvarin::ConnectionWarning(value);
        if (!warning.isEmpty() && !said.contains(warning)) {
            zelvarin::PrintLine(stderr, warning);
            said << warning;
        }
    }
}

QString Overview() {
    QString text = QStringLiteral(
        "usage: zelvarin-cli <command> [options]\n"
        "       zelvarin-cli <command> --help\n"
        "       zelvarin-cli --help | --version\n\n"
        "Commands:\n");
    for (const Command& c : kCommands)
        text +=
            QStringLiteral("  %1 %2\n")
                .arg(QString::fromLatin1(c.name).leftJustified(16), QString::fromLatin1(c.summary));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs first, before the application object exists and before any command can connect.
    zelvarin::ClearLibpqEnvironment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvarin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELVARIN_VERSION));
    // mid(1) drops the program name, so args starts at the command.
    const QStringList args = app.arguments().mid(1);
    const QString first = args.value(0);

    // Only the first argument is tested here, so scan --help reaches the command's own help.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        std::fputs(Overview().toUtf8().constData(), stdout);
        return zelvarin::FinishOutput(0, stdout, stderr);
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        zelvarin::PrintLine(stdout, QStringLiteral("zelvarin-cli " ZELVARIN_VERSION));
        return zelvarin::FinishOutput(0, stdout, stderr);
    }
    for (const Command& c : kCommands) {
        if (first != QLatin1String(c.name)) continue;
        WarnAboutConnections(args.mid(1));
        // Every command's exit code passes through FinishOutput, so a command that succeeded still
        // exits 2 when its output could not be written.
        return zelvarin::FinishOutput(c.run(args.mid(1), stdout, stderr), stdout, stderr);
    }

    // An unknown first argument is named as an option when it starts with a dash; with no
    // arguments at all, only the overview is printed.
    if (!first.isEmpty())
        zelvarin::PrintLine(stderr, (first.startsWith(u'-') ? QStringLiteral("unknown option: ")
                                                            : QStringLiteral("unknown command: ")) +
                                        first);
    // The overview goes to stderr here and the exit is 2, unlike --help, which writes it to stdout
    // with 0.
    std::fputs(Overview().toUtf8().constData(), stderr);
    return 2;
}
