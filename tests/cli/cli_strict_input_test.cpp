// zelvarin-cli's own inputs of addresses and days: taken in their one written form, anything
// else refused with the reason and nothing stored (an address with a leading zero would never
// match the scan's, a day with text after it would be kept as typed).
#include "core/filing/database.h"
#include "core/filing/filing_store.h"
#include "core/memory/register_setup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/run_cli.h"

namespace zelvarin {
namespace {

using zelvarin::testing::CliRun;
using zelvarin::testing::RunCli;

TEST(CliStrictInput, EachCommandRefusesAnotherFormWithTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    QString said;
    ASSERT_TRUE(InitRegister(db, &said).ok());
    SetDatabaseFile(db);
    FilingRecord record;
    record.values[1] = QStringLiteral("10.98.0.3");
    record.values[2] = QStringLiteral("02-98-00-00-00-03");
    ASSERT_TRUE(ProgramFilingStore().add(record).ok());
    SetDatabaseFile(QString());

    const QString leadingZero = QStringLiteral("IP地址格式不对：10.98.0.03（第4段“03”有前导零）");
    const struct {
        QStringList args;
        QString said;
    } cases[] = {
        {{"ignore", "add", "--ip", "10.98.0.03"}, leadingZero},
        {{"ignore", "add", "--ip-range", "10.98.0.1-10.98.0.03"}, leadingZero},
        {{"ignore", "add", "--ip-range", "10.98.0.03-10.98.0.9"}, leadingZero},
        {{"ignore", "add", "--ip", "10.98.0.3 "},
         QStringLiteral("IP地址格式不对：10.98.0.3 （含空白字符）")},
        {{"ignore", "add", "--mac-prefix", "02:98:00", "--until", "2026-12-31junk"},
         QStringLiteral("日期格式不对（应为YYYY-MM-DD）：2026-12-31junk")},
        {{"ignore", "add", "--mac-prefix", "02:98:00", "--until", "2026-02-30"},
         QStringLiteral("日期不存在：2026-02-30")},
        {{"expected-online", "add", "--ip", "10.98.0.03"}, leadingZero},
        {{"expected-online", "remove", "--ip", "10.98.0.03"}, leadingZero},
        {{"history", "--ip", "10.98.0.03"}, leadingZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun r = RunCli(c.args + QStringList{QStringLiteral("--db"), db});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(c.said + u'\n')) << r.err.toStdString();
    }
    CliRun r = RunCli({"ignore", "list", "--db", db});
    EXPECT_EQ(r.out, "");
    r = RunCli({"expected-online", "list", "--db", db});
    EXPECT_EQ(r.out, "");

    // The same, written as the program writes them, are taken.
    r = RunCli({"ignore", "add", "--db", db, "--ip", "10.98.0.3", "--until", "2026-12-31"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({"expected-online", "add", "--db", db, "--ip", "10.98.0.3"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = RunCli({"history", "--db", db, "--ip", "10.98.0.3"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

}  // namespace
}  // namespace zelvarin
