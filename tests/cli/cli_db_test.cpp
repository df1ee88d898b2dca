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

#include <sys/stat.h>
#include <unistd.h>

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"
#include "common/run_cli.h"

namespace zelvarin {
namespace {

using zelvarin::testing::CliRun;
using zelvarin::testing::ReadBytes;
using zelvarin::testing::RunCli;

// The fixture supplies dbPath, addRecord and recordCount; these tests only add command-line runs
// on top.
class CliDb : public testing::FilingDbTest {};

// Backs up a one-record database, adds a second record and restores the backup, which brings the
// count back to 1. Before that, a restore from a text file is refused and leaves the database's
// bytes unchanged. Compaction then keeps the record.
TEST_F(CliDb, BackupRestoreCompact) {
    addRecord("10.0.0.1", "00-00-00-00-00-01");
    CloseDB();
    CliRun r = RunCli({"db", "backup", "--db", dbPath()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Standard output holds only the backup path, so trimming its line end gives the file name.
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
    // Only the backed-up record is left; the one added after the backup is gone.
    EXPECT_EQ(recordCount(), 1);
    CloseDB();

    r = RunCli({"db", "compact", "--db", dbPath()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "数据库压缩成功!\n");
    EXPECT_EQ(recordCount(), 1);
}

// Every action on a missing database, and every usage error, must exit 2 and leave no file at the
// missing path.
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

// A database file its user may only read, in a folder the user may write: restore and
// compaction refuse it (as the window does) and leave it byte for byte, on the same inode.
TEST_F(CliDb, RestoreAndCompactionRefuseADatabaseThatCanOnlyBeRead) {
    addRecord("10.0.0.1", "00-00-00-00-00-01");
    CloseDB();
    const CliRun made = RunCli({"db", "backup", "--db", dbPath()});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString backup = made.out.trimmed();

    // As root the file must belong to someone else, who runs the command.
    const bool root = ::geteuid() == 0;
    // The same uid and gid, 65534, are given to chown and to setpriv, so the command runs as the
    // owner of the files.
    constexpr uid_t kNobody = 65534;
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString folder = base.filePath("user");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString db = folder + "/ipmac.mdb";
    ASSERT_TRUE(QFile::copy(dbPath(), db));
    ASSERT_TRUE(QFile::copy(backup, folder + "/saved.IPBF"));
    QStringList as;
    // Root would pass the 0444 permission check, so the files are handed to user 65534 and the
    // command runs as that user.
    if (root) {
        for (const QString& p : {folder, db, folder + "/saved.IPBF"})
            if (::chown(QFile::encodeName(p).constData(), kNobody, kNobody) != 0)
                GTEST_SKIP() << "cannot hand files to user " << kNobody << " here";
        // The temporary base folder is opened to 0755 so that user 65534 can reach the files
        // inside it.
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0444), 0);
    const QByteArray before = ReadBytes(db);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &st), 0);
    // An unchanged inode shows the file was neither replaced nor renamed over.
    const ino_t inode = st.st_ino;

    const QStringList commands[] = {
        {"db", "restore", "--db", db, "--from", folder + "/saved.IPBF"},
        {"db", "compact", "--db", db},
    };
    for (const QStringList& args : commands) {
        // as stays empty unless the test runs as root; then it puts setpriv in front of the
        // command.
        const CliRun r = RunCli(args, 30000, as);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("错误：")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("只能读取")) << r.err.toStdString();
        EXPECT_EQ(ReadBytes(db), before);
        ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &st), 0);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        // No temporary or backup file may be left beside the two original files.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"ipmac.mdb", "saved.IPBF"}));
    }
}

}  // namespace
}  // namespace zelvarin
