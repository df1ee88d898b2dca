/*
 * Adds the two import choice options to a command, turns their values into ImportChoices, and runs
 * an import against a database path, printing the summary or the error. Options left unset keep
 * the ImportChoices defaults, ip and overwrite.
 */
#include "cli/import_options.h"

#include "core/filing/database.h"
#include "core/filing/db_location.h"

namespace zelvarin {

void AddImportOptions(CommandLine& cl) {
    cl.addOption({QStringLiteral("key"), QStringLiteral("Match rows by ip (default) or mac."),
                  QStringLiteral("KEY")});
    cl.addOption({QStringLiteral("on-duplicate"),
                  QStringLiteral("overwrite (default) or skip a filed row."),
                  QStringLiteral("WHAT")});
}

std::optional<ImportChoices> ImportChoicesFrom(const CommandLine& cl, std::FILE* err) {
    ImportChoices choices;
    // Values are compared exactly, so MAC or Skip is a usage error, not a match.
    if (cl.isSet(QStringLiteral("key"))) {
        const QString k = cl.value(QStringLiteral("key"));
        if (k == QLatin1String("mac")) {
            choices.key = MatchKey::Mac;
        } else if (k != QLatin1String("ip")) {
            cl.usageError(err, QStringLiteral("unknown key: ") + k);
            return std::nullopt;
        }
    }
    if (cl.isSet(QStringLiteral("on-duplicate"))) {
        const QString d = cl.value(QStringLiteral("on-duplicate"));
        if (d == QLatin1String("skip")) {
            choices.onDuplicate = DuplicateTreatment::Skip;
        } else if (d != QLatin1String("overwrite")) {
            cl.usageError(err, QStringLiteral("unknown duplicate treatment: ") + d);
            return std::nullopt;
        }
    }
    return choices;
}

int FileRowsInto(const QString& dbPath, const QVector<ImportRow>& rows, const ImportPlan& plan,
                 std::FILE* out, std::FILE* err) {
    // The import call takes no path; the database it uses is set here, just before it.
    SetDatabaseFile(dbPath);
    const ImportOutcome outcome = ImportIntoFilingTable(rows, plan);
    if (!outcome.error.ok()) {
        PrintLine(err,
                  DisplayLocation(dbPath) + QStringLiteral(": ") + outcome.error.description());
        // A partial import is reported: with 5 rows filed before the failure, err says those 5
        // stay filed.
        if (outcome.imported > 0)
            PrintLine(err, QStringLiteral("%1 rows were filed before the error and stay filed.")
                               .arg(outcome.imported));
        return 2;
    }
    PrintLine(out, ImportSummaryText(outcome.imported));
    // The summary is flushed at once; main still runs FinishOutput afterwards.
    std::fflush(out);
    return 0;
}

}  // namespace zelvarin
