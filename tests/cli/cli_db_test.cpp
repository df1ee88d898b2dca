// zelvarin-cli db: backup, restore and compaction of a database file given on the command
// line, with the checks of the 备案 menu.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"
#include "common/run_cli.h"

namespace zelvarin {
namespace {

using zelvarin::testing::CliRun;
using zelvarin::testing::ReadBytes;
using zelvarin::testing::RunCli;

class CliDb : public testing::FilingDbTest {};

TEST_F(CliDb, BackupRestoreCompact) {
    addRecord("10.0.0.1", "00-00-00-00-00-01");
    CloseDB();
    CliRun r = RunCli({"db", "backup", "--db", dbPath()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString backup = r.out.trimmed();
    EXPECT_TRUE(backup.endsWith(" 备份.IPBF"));
    EXPECT_EQ(QFileInfo(backup).path(), QFileInfo(dbPath()).path());

    addRecord("10.0.0.2", "00-00-00-00-00-02");
    CloseDB();
    // Refused: the database stays byte for byte as it was.
    const QString text = QDir(QFileInfo(dbPath()).path()).filePath("text.IPBF");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    const QByteArray before = ReadBytes(dbPath());
    r = RunCli({"db", "restore", "--db", dbPath(), "--from", text});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("错误：")) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(dbPath()), before);

    r = RunCli({"db", "restore", "--db", dbPath(), "--from", backup});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "恢复数据库成功！\n");
    EXPECT_EQ(recordCount(), 1);
    CloseDB();

    r = RunCli({"db", "compact", "--db", dbPath()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "数据库压缩成功!\n");
    EXPECT_EQ(recordCount(), 1);
}

TEST_F(CliDb, MissingDatabaseIsNeverCreatedAndUsageErrors) {
    const QString missing = QDir(QFileInfo(dbPath()).path()).filePath("none.mdb");
    const struct {
        QStringList args;
        QString errPart;
    } cases[] = {
        {{"db", "backup", "--db", missing}, "错误："},
        {{"db", "compact", "--db", missing}, "错误："},
        {{"db", "backup"}, "--db is required"},
        {{"db", "restore", "--db", missing}, "--from is required"},
        {{"db", "compact", "--db", missing, "--from", missing}, "--from belongs to restore"},
        {{"db", "vacuum", "--db", missing}, "unknown action: vacuum"},
        {{"db"}, "missing arguments"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.errPart)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

}  // namespace
}  // namespace zelvarin
