/*
 * Wraps QCommandLineParser for one command: addOption also keeps each option for the help text.
 * Parse returns an exit code when the command must stop, or nullopt when it goes on, and value,
 * isSet and positional then read the result. Arguments that look like negative numbers are
 * replaced by indexed markers before parsing and restored among the positionals. PrintLine and
 * FinishOutput are the shared output helpers.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <cstring>

namespace zelvarin {

namespace {

const QString kHelp = QStringLiteral("help");

// QCommandLineParser reads "-1" as an option; a range such as "scan 10.0.0 -1 5" must reach
// the range check, which says what is wrong with it.
bool LooksLikeNegativeNumber(const QString& arg) {
    // True for -1 or -10.5 and false for -, -x and --5: only a dash followed by a digit counts.
    return arg.size() > 1 && arg.front() == u'-' && arg.at(1).isDigit();
}

// Builds the help column for one option: names {h, help} give -h, --help, and the db option with
// value name FILE gives --db FILE.
QString OptionNames(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& n : option.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) text += QLatin1Char(' ') + option.valueName();
    return text;
}

}  // namespace

void PrintLine(std::FILE* f, const QString& text) {
    std::fprintf(f, "%s\n", text.toUtf8().constData());
}

int FinishOutput(int code, std::FILE* out, std::FILE* err) {
    // errno is cleared and then read right after fflush, so the reason printed belongs to that
    // flush and not to an earlier call.
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    const int error = errno;
    // ferror also catches a write that failed before the flush, even when the flush itself
    // succeeds.
    if (flushed && !std::ferror(out)) return code;
    const QString reason =
        error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("写入出错");
    PrintLine(err, QStringLiteral("错误：无法写出结果（%1），输出不完整").arg(reason));
    return 2;
}

CommandLine::CommandLine(QString synopsis, QString description)
    : synopsis_(std::move(synopsis)), description_(std::move(description)) {
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOption({{QStringLiteral("h"), kHelp}, QStringLiteral("Show this help and exit.")});
}

void CommandLine::addOption(const QCommandLineOption& option) {
    options_ << option;
    parser_.addOption(option);
}

std::optional<int> CommandLine::parse(const QStringList& args, int positionalCount, std::FILE* out,
                                      std::FILE* err) {
    // Stand-ins keep negative numbers away from the option parser.
    QStringList shielded{QStringLiteral("zelvarin-cli")};
    QStringList negatives;
    for (const QString& a : args) {
        if (LooksLikeNegativeNumber(a)) {
            // Each negative becomes \x01 plus its index in negatives, so 10.0.0 -1 5 is parsed as
            // 10.0.0, \x010, 5.
            shielded << QStringLiteral("\x01%1").arg(negatives.size());
            negatives << a;
        } else {
            shielded << a;
        }
    }
    if (!parser_.parse(shielded)) {
        const QStringList unknown = parser_.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            return usageError(
                err, QStringLiteral("unknown option: ") +
                         (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        }
        return usageError(err, parser_.errorText());
    }
    // Help is answered before the positional count is checked, so help works without the required
    // arguments.
    if (parser_.isSet(kHelp)) {
        std::fputs(helpText().toUtf8().constData(), out);
        return 0;
    }
    positional_.clear();
    for (const QString& p : parser_.positionalArguments())
        positional_ << (p.startsWith(u'\x01') ? negatives.value(p.mid(1).toInt()) : p);
    // With a count of 2 and three positionals the third one is named; with only one positional the
    // message is missing arguments.
    if (positionalCount >= 0 && positional_.size() != positionalCount) {
        const QString message =
            positional_.size() > positionalCount
                ? QStringLiteral("unexpected argument: ") + positional_.value(positionalCount)
                : QStringLiteral("missing arguments");
        return usageError(err, message);
    }
    return std::nullopt;
}

int CommandLine::usageError(std::FILE* err, const QString& message) const {
    PrintLine(err, message);
    PrintLine(err, usage());
    return 2;
}

QString CommandLine::usage() const {
    return QStringLiteral("usage: zelvarin-cli ") + synopsis_;
}

QString CommandLine::helpText() const {
    QString text = usage() + QStringLiteral("\n\n") + description_ + QStringLiteral("\n");
    if (!options_.isEmpty()) text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption& o : options_)
        text += QStringLiteral("  ") + OptionNames(o).leftJustified(28) + QLatin1Char(' ') +
                o.description() + QLatin1Char('\n');
    return text;
}

}  // namespace zelvarin
