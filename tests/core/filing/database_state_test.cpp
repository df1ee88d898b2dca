// Where the filing database is, and whether it can be changed, only read, or not used at all.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"
#include "common/read_only_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

using testing::FilingDbTest;
using testing::ReadBytes;

// ChooseDatabaseFolder works only from its arguments: the program folder, whether that folder is
// writable, whether it already holds the file, and the per-user folder. Across the four rows the
// program folder wins whenever it is writable or already holds a database. Only an unwritable
// program folder with no file falls back to the per-user folder.
TEST(DatabaseFolder, BesideTheProgramWhenWritableOrAlreadyThere) {
    const struct {
        bool writable;
        bool holdsFile;
        const char* folder;
    } cases[] = {
        {true, false, "/opt/z"},
        {true, true, "/opt/z"},
        // Read-only beside the program: still that file, never an empty one elsewhere.
        {false, true, "/opt/z"},
        {false, false, "/home/u/.local/share/Zelvarin"},
    };
    // All four rows share the same folder texts, so on failure the two streamed flags are what
    // tell the reader which row broke.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDatabaseFolder(QStringLiteral("/opt/z"), c.writable, c.holdsFile,
                                       QStringLiteral("/home/u/.local/share/Zelvarin")),
                  QString::fromUtf8(c.folder))
            << c.writable << c.holdsFile;
}

// The fifth argument set to true makes every combination of writable and holdsFile give the
// per-user folder. So a run as root neither creates nor uses a file in the system program folder,
// even when that folder is writable or holds a file.
TEST(DatabaseFolder, AnInstalledProgramNeverWritesBesideItself) {
    // /usr/bin writable (root) or even holding a stray ipmac.mdb: still the per-user folder.
    for (bool writable : {true, false})
        for (bool holdsFile : {true, false})
            EXPECT_EQ(ChooseDatabaseFolder(QStringLiteral("/usr/bin"), writable, holdsFile,
                                           QStringLiteral("/root/.local/share/Zelvarin"), true),
                      QStringLiteral("/root/.local/share/Zelvarin"))
                << writable << holdsFile;
}

// DecideDatabaseState touches no disk: it maps a path and a DatabaseFileFacts value to a mode, a
// problem number and the full message. As the cases show, a missing file in a writable folder is
// ReadWrite with number 0, because it will be created. A missing file with no writable folder is
// Unusable.
TEST(DatabaseState, DecidedFromTheFileAndItsFolder) {
    const QString path = QStringLiteral("/opt/z/ipmac.mdb");
    const struct {
        const char* what;
        DatabaseFileFacts facts;
        DatabaseMode mode;
        int number;
        const char* text;
    } cases[] = {
        {"writable file in a writable folder",
         {true, true, true, true, {}},
         DatabaseMode::ReadWrite,
         0,
         ""},
        {"missing, the folder writable: created",
         {false, false, false, true, {}},
         DatabaseMode::ReadWrite,
         0,
         ""},
        {"read-only file",
         {true, true, false, true, {}},
         DatabaseMode::ReadOnly,
         kDbErrReadOnly,
         "数据库文件“/opt/z/ipmac.mdb”只能读取（文件只读），备案表不能修改。"},
        {"read-only folder",
         {true, true, true, false, {}},
         DatabaseMode::ReadOnly,
         kDbErrReadOnly,
         "数据库文件“/opt/z/ipmac.mdb”只能读取（所在文件夹不可写），备案表不能修改。"},
        {"both read-only",
         {true, true, false, false, {}},
         DatabaseMode::ReadOnly,
         kDbErrReadOnly,
         "数据库文件“/opt/z/ipmac.mdb”只能读取（文件只读，所在文件夹也不可写），备案表不能修改。"},
        {"unreadable",
         {true, false, false, true, QStringLiteral("Permission denied")},
         DatabaseMode::Unusable,
         kDbErrUnreadable,
         "数据库文件“/opt/z/ipmac.mdb”不可用：无法读取（Permission denied）。文件未作任何改动。"},
        {"missing, nowhere to create it",
         {false, false, false, false, {}},
         DatabaseMode::Unusable,
         kDbErrNoDatabaseFile,
         "数据库文件“/opt/z/ipmac.mdb”不存在，所在文件夹不可写，无法新建。"},
    };
    // The message text is compared whole, path included, so any change of wording in the module
    // must be repeated in these rows.
    for (const auto& c : cases) {
        const DatabaseState s = DecideDatabaseState(path, c.facts);
        EXPECT_EQ(s.path, path) << c.what;
        EXPECT_EQ(s.mode, c.mode) << c.what;
        EXPECT_EQ(s.problem.number(), c.number) << c.what;
        EXPECT_EQ(s.problem.description(), QString::fromUtf8(c.text)) << c.what;
    }
}

// A database in a folder nobody may write to, root included: read, never changed.
TEST_F(FilingDbTest, ReadOnlyFolderIsReadAndEveryChangeRefused) {
    // The helper itself reports whether such a folder can be made on this system; when it cannot,
    // the test is skipped rather than failed.
    testing::ReadOnlyFolder folder;
    if (!folder.unavailable().empty()) GTEST_SKIP() << folder.unavailable();
    SetDatabaseFolder(folder.path());
    // The record is filed while the folder is still writable and only then is the folder locked.
    // So what is tested is an existing, populated file that has become unwritable.
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(folder.makeReadOnly());
    const QString path = folder.filePath(QStringLiteral("ipmac.mdb"));
    // This snapshot is compared at the end to prove that neither the reads, nor the refused
    // update, nor the refused write opens changed a single byte.
    const QByteArray before = ReadBytes(path);

    const DatabaseState state = CurrentDatabaseState();
    EXPECT_EQ(state.mode, DatabaseMode::ReadOnly);
    // The combined reason is expected because locking the folder makes both the file and its
    // folder unwritable for the process.
    EXPECT_EQ(state.reason, QStringLiteral("文件只读，所在文件夹也不可写"));  // a read-only mount
    EXPECT_TRUE(ReadOnlyNotice(state).contains(path));

    // Opening with the default access still succeeds on a read-only database; only writing is
    // refused.
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(AllRecordsById()));
    EXPECT_EQ(SharedRecordset().RecordCount(), 1);
    // Even a change tried on the read connection is refused by the engine.
    ASSERT_TRUE(SharedRecordset().SetValue(3, QStringLiteral("R1")));
    EXPECT_FALSE(SharedRecordset().Update());
    CloseDB();

    // The write open and the stand-alone check must agree: both report kDbErrReadOnly and both
    // name the file, so the user is told which file is locked.
    for (const DbResult& r : {OpenDB(DbAccess::Write), CheckDatabaseWritable()}) {
        EXPECT_EQ(r.number(), kDbErrReadOnly);
        EXPECT_TRUE(r.description().contains(path));
    }
    // A refused write open must not leave a half-open shared connection behind.
    EXPECT_FALSE(SharedConnection().isOpen());
    CloseDB();
    EXPECT_EQ(ReadBytes(path), before);
    // Only the database file is listed, so no journal or other side file was created in the folder
    // either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"ipmac.mdb"});
    // Once write permission is restored the same check passes, which shows the refusal came from
    // the permissions and not from state kept by the module.
    ASSERT_TRUE(folder.makeWritable());
    EXPECT_TRUE(CheckDatabaseWritable());
}

// The same decisions as an ordinary user, who cannot read past file permissions as root can.
class DatabaseAsOrdinaryUser : public ::testing::Test {
  protected:
    // This uid and gid are handed to chown and to setpriv as the unprivileged user that the probe
    // runs as.
    static constexpr uid_t kNobody = 65534;

    void SetUp() override {
        // Handing files to another user and switching to it with setpriv both need root, so the
        // whole fixture is skipped otherwise.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
        ASSERT_TRUE(base_.isValid());
        // In a user namespace that maps root alone there is no other user to hand files to.
        if (::chown(QFile::encodeName(base_.path()).constData(), kNobody, kNobody) != 0)
            GTEST_SKIP() << "cannot hand files to user " << kNobody << " here";
        // That chown only tested whether the uid can be used here. The base folder goes back to
        // root so that only the per-case folders belong to the ordinary user.
        ASSERT_EQ(::chown(QFile::encodeName(base_.path()).constData(), 0, 0), 0);
        // With this mode the ordinary user can enter the base folder and reach the case folders
        // beneath it, but cannot create files in it.
        ASSERT_TRUE(QFile::setPermissions(base_.path(), Everyone()));
        // A database with two records, made by the module itself.
        SetDatabaseFolder(base_.path());
        // The template database is built by the module itself, as root, so its format is exactly
        // what the module creates.
        ASSERT_TRUE(OpenDB());
        for (const char* ip : {"10.0.0.1", "10.0.0.2"}) {
            // Each pass opens an empty result to add a new row to, and fills only column 1 before
            // saving.
            ASSERT_TRUE(OpenShared(NoRecords()));
            SharedRecordset().AddNew();
            ASSERT_TRUE(SharedRecordset().SetValue(1, QString::fromUtf8(ip)));
            ASSERT_TRUE(SharedRecordset().Update());
        }
        CloseDB();
        // The folder override is cleared so later calls in this process go back to the normal
        // choice; the probes get their folder on the command line instead.
        SetDatabaseFolder(QString());
        template_ = base_.filePath(QStringLiteral("ipmac.mdb"));
    }

    // Owner read, write and execute; group and others read and execute only. This is the same as
    // mode 0755.
    static QFile::Permissions Everyone() {
        return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    }
    // A folder of its own, owned by `owner`, holding a copy of the database (unless
    // withFile is false) owned by `owner` with `mode`.
    QString arrange(const QString& name, uid_t owner, bool withFile, mode_t mode) {
        // The folder gets mode 0755 and the given owner, so only that owner can create files in
        // it. EXPECT is used instead of ASSERT because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        const QString folder = base_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), owner, owner), 0);
        if (withFile) {
            const QString file = folder + QStringLiteral("/ipmac.mdb");
            // The copy is made by root, so it is given to the owner and its mode set afterwards.
            EXPECT_TRUE(QFile::copy(template_, file));
            EXPECT_EQ(::chown(QFile::encodeName(file).constData(), owner, owner), 0);
            EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        }
        return folder;
    }
    // Runs the probe as nobody; its line split into fields.
    QStringList probeAsNobody(const QString& program, const QStringList& args,
                              const QString& dataHome = QString()) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!dataHome.isEmpty()) env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        // With XDG_DATA_HOME overridden, the per-user folder lands inside the test's own folder
        // rather than in a real home.
        p.setProcessEnvironment(env);
        // setpriv sets the real and effective uid and gid to 65534 and drops the supplementary
        // groups, so the probe has only that user's permissions.
        p.start(QStringLiteral("setpriv"),
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args);
        // A probe that hangs is killed after ten seconds. The empty list then fails the caller's
        // check for seven fields instead of blocking the run.
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        // Trimming removes the trailing newline, so a well-formed line splits into exactly seven
        // fields.
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'|');
    }

    QTemporaryDir base_;
    QString template_;
};

TEST_F(DatabaseAsOrdinaryUser, ReadOnlyAndUnreadableFiles) {
    // This is the probe's path as the build supplies it; the probe is then run once for each case
    // folder.
    const QString probe = QStringLiteral(ZELVARIN_DATABASE_STATE_PROBE);
    const struct {
        const char* what;
        uid_t folderOwner;
        mode_t fileMode;
        DatabaseMode mode;
        int readError;
        int writeError;
        int records;
        const char* reason;
    } cases[] = {
        {"own file and folder", kNobody, 0644, DatabaseMode::ReadWrite, 0, 0, 2, ""},
        {"own folder, read-only file", kNobody, 0444, DatabaseMode::ReadOnly, 0, kDbErrReadOnly, 2,
         "文件只读"},
        {"someone else's folder and file", 0, 0644, DatabaseMode::ReadOnly, 0, kDbErrReadOnly, 2,
         "文件只读，所在文件夹也不可写"},
        {"unreadable file", 0, 0600, DatabaseMode::Unusable, kDbErrUnreadable, kDbErrUnreadable, -1,
         "无法读取"},
    };
    // A separate folder for each case, case0 to case3, keeps one case's file from being seen by
    // the next.
    int n = 0;
    for (const auto& c : cases) {
        const QString folder =
            arrange(QStringLiteral("case%1").arg(n++), c.folderOwner, true, c.fileMode);
        const QByteArray before = ReadBytes(folder + QStringLiteral("/ipmac.mdb"));
        const QStringList out = probeAsNobody(probe, {folder});
        // Seven fields show the probe ran and printed its line; if not, the raw output is shown.
        ASSERT_EQ(out.size(), 7) << c.what << ": " << out.join(u'|').toStdString();
        EXPECT_EQ(out[0].toInt(), int(c.mode)) << c.what;
        EXPECT_EQ(out[1], folder + QStringLiteral("/ipmac.mdb")) << c.what;
        EXPECT_EQ(out[2].toInt(), c.readError) << c.what;
        EXPECT_EQ(out[3].toInt(), c.writeError) << c.what;
        EXPECT_EQ(out[4].toInt(), c.records) << c.what;
        // Contains is used because field 5 is the whole message with the path in it. The empty
        // reason of the first row is contained in any text, including an empty one.
        EXPECT_TRUE(out[5].contains(QString::fromUtf8(c.reason))) << c.what;
        // Only the cases that must not write are held to unchanged bytes; the writable case opened
        // the file for writing.
        if (c.mode != DatabaseMode::ReadWrite) {
            EXPECT_EQ(ReadBytes(folder + QStringLiteral("/ipmac.mdb")), before) << c.what;
        }
    }
}

// A program folder the user cannot write: a database already there is used, read-only;
// only without one does the per-user folder take its place.
TEST_F(DatabaseAsOrdinaryUser, ProgramFolderThatCannotBeWritten) {
    // The data folder belongs to the ordinary user and holds no file. Used as XDG_DATA_HOME, it
    // makes the per-user database appear as data/Zelvarin/ipmac.mdb.
    const QString dataHome = arrange(QStringLiteral("data"), kNobody, false, 0);
    for (bool withFile : {true, false}) {
        // The folder is owned by root, so the ordinary user cannot write to it. When withFile is
        // set, it holds a 0644 copy that the user can read.
        const QString folder = arrange(
            withFile ? QStringLiteral("with") : QStringLiteral("without"), 0, withFile, 0644);
        const QString program = folder + QStringLiteral("/database_state_probe");
        // The probe is copied into that folder so that the folder becomes its program folder. The
        // probe is run without arguments, so the module makes the choice itself.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVARIN_DATABASE_STATE_PROBE), program));
        ASSERT_TRUE(QFile::setPermissions(program, Everyone()));
        const QStringList out = probeAsNobody(program, {}, dataHome);
        ASSERT_EQ(out.size(), 7) << withFile << ": " << out.join(u'|').toStdString();
        if (withFile) {
            EXPECT_EQ(out[0].toInt(), int(DatabaseMode::ReadOnly));
            EXPECT_EQ(out[1], folder + QStringLiteral("/ipmac.mdb"));
            EXPECT_EQ(out[4].toInt(), 2);
            // Field 6 is the in-user-folder flag: the existing file beside the program is not in
            // the per-user folder.
            EXPECT_EQ(out[6], QStringLiteral("0"));
        } else {
            EXPECT_EQ(out[0].toInt(), int(DatabaseMode::ReadWrite));
            EXPECT_EQ(out[1], dataHome + QStringLiteral("/Zelvarin/ipmac.mdb"));
            EXPECT_EQ(out[4].toInt(), 0);
            EXPECT_EQ(out[6], QStringLiteral("1"));  // the user is told it is theirs alone
        }
        // The pass with withFile set runs first, before the second pass creates the per-user file,
        // so this proves the read-only case made no per-user copy.
        EXPECT_FALSE(QFile::exists(dataHome + QStringLiteral("/Zelvarin/ipmac.mdb")) && withFile);
    }
}

}  // namespace
}  // namespace zelvarin
