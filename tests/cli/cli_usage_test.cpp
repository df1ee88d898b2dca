// The command line itself: help, version, and usage errors, for every command.
#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/run_cli.h"

#include <QProcess>

namespace {

using zelvarin::testing::CliRun;
using zelvarin::testing::RunCli;

}  // namespace

// Help for the whole tool or for one command, and the version, must appear on stdout with stderr
// empty and exit 0; no database or other file is needed for any of them.
TEST(CliUsage, HelpAndVersionGoToStdoutWithExitZero) {
    const struct {
        QStringList args;
        QString outStart;
    } cases[] = {
        {{"--help"}, "usage: zelvarin-cli <command> [options]\n"},
        {{"-h"}, "usage: zelvarin-cli <command> [options]\n"},
        {{"scan", "--help"}, "usage: zelvarin-cli scan PREFIX FIRST LAST"},
        {{"compare", "--help"}, "usage: zelvarin-cli compare --scan FILE.ipm --db FILE"},
        {{"import-scan", "--help"}, "usage: zelvarin-cli import-scan --scan FILE.ipm --db FILE"},
        {{"--version"}, "zelvarin-cli " ZELVARIN_VERSION "\n"},
    };
    // There is no SCOPED_TRACE here, so the joined arguments go into each failure message to tell
    // which case failed.
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.startsWith(c.outStart)) << r.out.toStdString();
        EXPECT_EQ(r.err, "") << c.args.join(' ').toStdString();
    }
    // Three parts, as the build gives it.
    EXPECT_EQ(QString(ZELVARIN_VERSION).split('.').size(), 3);
}

// Every case is a usage error: exit 2, nothing at all on stdout, and the reason somewhere in
// stderr.
TEST(CliUsage, UsageErrorsGoToStderrWithExitTwo) {
    const struct {
        QStringList args;
        QString errPart;
    } cases[] = {
        {{}, "usage: zelvarin-cli <command>"},
        {{"frob"}, "unknown command: frob"},
        {{"--frob"}, "unknown option: --frob"},
        {{"scan", "10.0.0", "1"}, "missing arguments"},
        {{"scan", "10.0.0", "1", "2", "3"}, "unexpected argument: 3"},
        {{"scan", "10.0.0", "1", "2", "--fast"}, "unknown option: --fast"},
        {{"scan", "10.0.0", "1", "2", "--method", "ping"}, "unknown method: ping"},
        {{"scan", "10.0.0", "1", "2", "--method"}, "usage: zelvarin-cli scan"},
        // A negative number is an argument for the range check, not an option.
        {{"scan", "10.0.0", "-1", "5"}, "无效的IP地址,含非数字“-”字符."},
        {{"compare", "--scan", "a.ipm"}, "--scan and --db are required"},
        {{"import-scan", "--db", "a.mdb"}, "--scan and --db are required"},
        {{"import-scan", "--scan", "a.ipm", "--db", "a.mdb", "--key", "name"}, "unknown key: name"},
        // Nobody is there to answer a question.
        {{"import-scan", "--scan", "a.ipm", "--db", "a.mdb", "--on-duplicate", "ask"},
         "unknown duplicate treatment: ask"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << c.args.join(' ').toStdString();
        // Only a part of stderr is matched, so the message may carry usage text or other lines
        // around it.
        EXPECT_TRUE(r.err.contains(c.errPart)) << r.err.toStdString();
    }
}
