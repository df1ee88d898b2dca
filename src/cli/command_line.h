#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace zelvarin {

// One line of text in UTF-8 on a standard stream.
void PrintLine(std::FILE* f, const QString& text);

// The exit code of a command once all it wrote to out has gone out: when a write or the final
// flush failed (a full disk, a closed pipe), the output is lost, so success or not it is 2,
// with a message on err.
int FinishOutput(int code, std::FILE* out, std::FILE* err);

// The options and arguments of one zelvarin-cli command, parsed by QCommandLineParser with
// our own messages: --help prints the usage on stdout (exit 0); an unknown option, a missing
// value or a wrong number of arguments prints a message and the usage on stderr (exit 2).
class CommandLine {
  public:
    // synopsis: the usage after "zelvarin-cli ", e.g. "scan PREFIX FIRST LAST [--show-silent]".
    CommandLine(QString synopsis, QString description);

    void addOption(const QCommandLineOption& option);
    // Parses the command's arguments (those after its name). Returns the exit code when the
    // command must end at once; std::nullopt when it goes on. positionalCount -1 takes any.
    std::optional<int> parse(const QStringList& args, int positionalCount, std::FILE* out,
                             std::FILE* err);

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    QStringList positional() const { return positional_; }

    // Prints message and the usage on err; returns the usage error's exit code, 2.
    int usageError(std::FILE* err, const QString& message) const;
    QString usage() const;
    QString helpText() const;

  private:
    QString synopsis_;
    QString description_;
    QList<QCommandLineOption> options_;
    QCommandLineParser parser_;
    QStringList positional_;
};

}  // namespace zelvarin
