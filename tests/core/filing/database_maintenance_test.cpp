/*
 * Exercises backup, restore and compaction of the SQLite filing database against a fixture that
 * builds a 300-row database and records its rows and raw bytes. After each operation the test
 * compares rows, bytes, the directory listing and file metadata to show what changed and what was
 * left behind. A MaintenanceFault callback is asked at the Copy, Flush, Verify and Replace steps;
 * returning an error from it injects a failure at that step. Other tests drive compaction against
 * a concurrent writer, a hot rollback journal and a symbolic link.
 */
#include "core/filing/database_maintenance.h"

#include "core/filing/filing_schema.h"

#include "common/qt_gtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace zelvarin {
namespace {

// A fixed timestamp makes the backup name predictable: "2004-10-7_09-45-03 备份.IPBF".
const QString kAt = QStringLiteral("2004-10-07T09:45:03");

// Runs `work` on a connection of the test's own to path (created when missing).
void WithDb(const QString& path, const std::function<void(QSqlDatabase&)>& work) {
    // Every call uses the same connection name. The inner block drops the QSqlDatabase handle
    // before removeDatabase, so the connection is no longer in use when it is removed and the next
    // call can add the name again.
    const QString name = QStringLiteral("maintenance-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // When the file cannot be opened, work is skipped silently; callers notice through missing
        // rows.
        if (db.open()) work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    // ASSERT_TRUE here returns only from this helper, not from the calling test.
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// A filing database with `count` records whose texts differ per row.
void MakeFilingDb(const QString& path, int count, const QString& tag = QStringLiteral("r")) {
    WithDb(path, [&](QSqlDatabase& db) {
        ASSERT_TRUE(CreateFilingSchema(db));
        // All inserts run in one transaction, so even 2000 rows commit in a single write.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO 备案表 (IP地址, MAC地址, 责任人, 备注) "
                           "VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < count; ++i) {
            q.addBindValue(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
            q.addBindValue(QStringLiteral("00-16-3E-00-%1-%2")
                               .arg(i / 256, 2, 16, QLatin1Char('0'))
                               .arg(i % 256, 2, 16, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("张三%1").arg(tag));
            // Forty 备 characters plus the row number make each remark long and distinct, so the
            // file spans many pages.
            q.addBindValue(QString(40, QChar(u'备')) + QString::number(i));
            ASSERT_TRUE(q.exec());
        }
        db.commit();
    });
}

// Every record in ID order, or a marker when the file does not open as a filing database.
QStringList Rows(const QString& path) {
    // A file that fails CheckFilingDatabase yields a one-line marker, so comparing it with real
    // rows fails visibly.
    if (!CheckFilingDatabase(path)) return {QStringLiteral("<not a filing database>")};
    QStringList rows;
    WithDb(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM 备案表 ORDER BY ID"))) return;
        while (q.next()) {
            QStringList fields;
            // The fields of each row are joined with '|', so two rows compare as two strings.
            for (int c = 0; c < kFilingColumnCount; ++c) fields << q.value(c).toString();
            rows << fields.join(u'|');
        }
    });
    return rows;
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    // A missing file yields the "<missing>" text, so it never compares equal to an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct stat Stat(const QString& path) {
    struct stat st {};
    // lstat describes a link itself rather than its target. On failure the inode is set to 0 so
    // the identity checks fail.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) st.st_ino = 0;
    return st;
}

class MaintenanceTest : public ::testing::Test {
  protected:
    // Every fixture test starts from 300 rows, and the saved rows and bytes are the baseline for
    // expectUnchanged.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MakeFilingDb(db_, 300);
        rows_ = Rows(db_);
        ASSERT_EQ(rows_.size(), 300);
        bytes_ = Bytes(db_);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Only plain files are listed, sorted by name, so helper directories such as sub, link and
    // crashed never appear.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }
    // The database still opens with every row it had, byte for byte unchanged.
    void expectUnchanged(const char* what) const {
        EXPECT_EQ(Bytes(db_), bytes_) << what;
        EXPECT_EQ(Rows(db_), rows_) << what;
    }

    QTemporaryDir dir_;
    // db_ is built from dir_, which works because dir_ is declared first and is therefore
    // constructed first.
    const QString db_ = dir_.filePath(QStringLiteral("ipmac.mdb"));
    QStringList rows_;
    QByteArray bytes_;
};

TEST(BackupFileName, DateWithoutLeadingZerosTimeWithThemWhateverTheLocale) {
    const struct {
        const char* at;
        const char* name;
    } cases[] = {
        {"2004-10-07T09:45:03", "2004-10-7_09-45-03 备份.IPBF"},
        {"2024-01-02T00:00:00", "2024-1-2_00-00-00 备份.IPBF"},
        {"1999-12-31T23:59:59", "1999-12-31_23-59-59 备份.IPBF"},
        {"2010-03-15T13:05:09", "2010-3-15_13-05-09 备份.IPBF"},
    };
    // The default locale is saved here and restored after the loop, so later tests keep it.
    const QLocale saved;
    for (const QLocale& locale :
         {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        // Each locale in turn becomes the default, including one with its own digit forms, and the
        // name must come out the same each time.
        QLocale::setDefault(locale);
        for (const auto& c : cases)
            EXPECT_EQ(BackupFileName(QDateTime::fromString(QString::fromUtf8(c.at), Qt::ISODate)),
                      QString::fromUtf8(c.name))
                << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_F(MaintenanceTest, BackupIsAVerifiedCopyBesideTheDatabaseAndReplacesOneOfTheSameName) {
    const QDateTime at = QDateTime::fromString(kAt, Qt::ISODate);
    const BackupResult first = BackupDatabase(db_, at);
    ASSERT_TRUE(first.result) << first.result.description().toStdString();
    // The backup sits in the database's directory and is named from the given time.
    EXPECT_EQ(first.path, path(QStringLiteral("2004-10-7_09-45-03 备份.IPBF")));
    EXPECT_EQ(Rows(first.path), rows_);
    expectUnchanged("after a backup");
    // The message has two spaces after the full-width colon, followed by the full path.
    EXPECT_EQ(BackupSucceededText(first.path), QStringLiteral("数据已成功备份到：  ") +
                                                   dir_.path() +
                                                   QStringLiteral("/2004-10-7_09-45-03 备份.IPBF"));

    // A second backup within the same second replaces the first.
    WithDb(db_, [](QSqlDatabase& db) {
        // Adding a row makes the live database differ from the first backup, so the equality below
        // shows the file was replaced.
        Exec(db, QStringLiteral("INSERT INTO 备案表 (IP地址) VALUES ('10.9.9.9')"));
    });
    const BackupResult second = BackupDatabase(db_, at);
    ASSERT_TRUE(second.result);
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(Rows(second.path), Rows(db_));
    // Exactly one backup file remains beside the database, with no temporary files.
    EXPECT_EQ(files(), (QStringList{first.path.section(u'/', -1), QStringLiteral("ipmac.mdb")}));
}

TEST_F(MaintenanceTest, BackupAndCompactionRefuseAMissingDatabaseAndCreateNone) {
    // The subdirectory exists but is empty; the final check shows that neither command creates the
    // database, a backup or a temporary file there.
    const QString missing = path(QStringLiteral("sub/ipmac.mdb"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sub"))));
    const BackupResult backup = BackupDatabase(missing, QDateTime::currentDateTime());
    EXPECT_FALSE(backup.result);
    EXPECT_TRUE(backup.result.description().contains(missing));
    EXPECT_FALSE(CompactDatabase(missing));
    EXPECT_TRUE(QDir(path(QStringLiteral("sub"))).isEmpty());
}

TEST_F(MaintenanceTest, RestoreRefusesAnythingButAFilingDatabaseAndLeavesTheLiveFileAlone) {
    // A backup of a bigger database, cut short: its schema reads, its pages do not.
    const QString big = path(QStringLiteral("big.mdb"));
    MakeFilingDb(big, 2000);
    QByteArray cut = Bytes(big);
    // Keeping only the first half leaves the header and schema readable while the later pages are
    // lost.
    cut.truncate(cut.size() / 2);
    // A backup whose rows and index disagree: it opens and counts; SQLite's own check alone
    // sees the fault.
    QByteArray damaged = Bytes(big);
    // In the stored row, the IP and MAC texts of row 263 lie next to each other, which gives a
    // unique byte pattern.
    const qsizetype row = damaged.indexOf("10.0.1.700-16-3E-00-01-07");
    ASSERT_GT(row, 0);
    damaged[row + 7] = '8';

    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"text file", [](const QString& p) { WriteBytes(p, "IP,MAC\r\n10.0.0.1,x\r\n"); }},
        {"empty file", [](const QString& p) { WriteBytes(p, {}); }},
        {"SQLite file without the filing table",
         [](const QString& p) {
             WithDb(p, [](QSqlDatabase& db) {
                 Exec(db, QStringLiteral("CREATE TABLE other (a TEXT)"));
             });
         }},
        {"filing table with other columns",
         [](const QString& p) {
             WithDb(p, [](QSqlDatabase& db) {
                 Exec(db, QStringLiteral("CREATE TABLE 备案表 (ID INTEGER, IP地址 TEXT)"));
             });
         }},
        {"backup cut short", [&](const QString& p) { WriteBytes(p, cut); }},
        {"backup whose index disagrees with its rows",
         [&](const QString& p) { WriteBytes(p, damaged); }},
        {"no such file", [](const QString&) {}},
    };
    // The big database is removed once its bytes are taken, so the listings only show ipmac.mdb
    // and the chosen file.
    QFile::remove(big);
    for (const auto& c : cases) {
        const QString chosen = path(QStringLiteral("chosen.IPBF"));
        // Each case starts without a chosen file, so a case's leftovers cannot affect the next
        // one.
        QFile::remove(chosen);
        c.make(chosen);
        const DbResult r = RestoreDatabase(db_, chosen);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.number(), 0) << c.name;
        EXPECT_FALSE(r.description().isEmpty()) << c.name;
        expectUnchanged(c.name);
        QStringList expected{QStringLiteral("ipmac.mdb")};
        // The "no such file" case creates nothing, so the chosen file is expected in the listing
        // only when a case made it.
        if (QFile::exists(chosen)) expected.prepend(QStringLiteral("chosen.IPBF"));
        EXPECT_EQ(files(), expected) << c.name;
    }
}

TEST_F(MaintenanceTest, RestoreOntoItselfChangesNothing) {
    // Restoring a database from its own path must succeed without altering a byte.
    ASSERT_TRUE(RestoreDatabase(db_, db_));
    expectUnchanged("restored onto itself");
    EXPECT_EQ(files(), QStringList{QStringLiteral("ipmac.mdb")});
}

TEST_F(MaintenanceTest, RestoredBackupCanBeBackedUpAgainUnchanged) {
    const BackupResult backup = BackupDatabase(db_, QDateTime::fromString(kAt, Qt::ISODate));
    ASSERT_TRUE(backup.result);
    const QByteArray backupBytes = Bytes(backup.path);

    // Another database in place of the live one; then the backup comes back byte for byte.
    QFile::remove(db_);
    // The live database is swapped for a 5-row one with a different tag, so the restore has
    // something to overwrite.
    MakeFilingDb(db_, 5, QStringLiteral("other"));
    const DbResult restored = RestoreDatabase(db_, backup.path);
    ASSERT_TRUE(restored) << restored.description().toStdString();
    EXPECT_EQ(Rows(db_), rows_);
    // Restoring reads the backup without changing it.
    EXPECT_EQ(Bytes(backup.path), backupBytes);

    const BackupResult again = BackupDatabase(db_, QDateTime::fromString(kAt, Qt::ISODate));
    ASSERT_TRUE(again.result);
    EXPECT_EQ(Rows(again.path), rows_);
}

TEST_F(MaintenanceTest, RestoreCreatesAMissingDatabaseFromAValidBackup) {
    const QString backup = path(QStringLiteral("saved.IPBF"));
    // Renaming removes the live database and turns its exact content into the backup.
    ASSERT_TRUE(QFile::rename(db_, backup));
    ASSERT_TRUE(RestoreDatabase(db_, backup));
    EXPECT_EQ(Rows(db_), rows_);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("ipmac.mdb"), QStringLiteral("saved.IPBF")}));
}

TEST_F(MaintenanceTest, CompactionKeepsEveryRowShrinksTheFileAndLeavesNoTemporaryFile) {
    WithDb(db_, [](QSqlDatabase& db) {
        // Only IDs divisible by three stay, so 100 of the 300 rows remain and their pages become
        // free space.
        Exec(db, QStringLiteral("DELETE FROM 备案表 WHERE ID % 3 <> 0"));
    });
    const QStringList kept = Rows(db_);
    const qint64 before = QFileInfo(db_).size();
    // A NewDB.mdb left by an earlier compaction that was cut short.
    WriteBytes(path(CompactionFileName()), "stale");

    const DbResult r = CompactDatabase(db_);
    ASSERT_TRUE(r) << r.description().toStdString();
    EXPECT_EQ(Rows(db_), kept);
    // The freed pages are reclaimed, so the file must shrink.
    EXPECT_LT(QFileInfo(db_).size(), before);
    EXPECT_EQ(files(), QStringList{QStringLiteral("ipmac.mdb")});
}

TEST_F(MaintenanceTest, CompactionRefusesADatabaseNamedLikeItsTemporaryFile) {
    // A database that carries the temporary file's own name must be refused, and it stays intact.
    const QString named = path(CompactionFileName());
    ASSERT_TRUE(QFile::copy(db_, named));
    EXPECT_FALSE(CompactDatabase(named));
    EXPECT_EQ(Rows(named), rows_);
}

TEST_F(MaintenanceTest, FailureAtAnyStepLeavesTheDatabaseAndNoTemporaryFile) {
    const QString backup = path(QStringLiteral("saved.IPBF"));
    MakeFilingDb(backup, 10, QStringLiteral("backup"));
    const QDateTime at = QDateTime::fromString(kAt, Qt::ISODate);
    const struct {
        const char* name;
        std::function<DbResult(const MaintenanceFault&)> run;
    } commands[] = {
        {"restore", [&](const MaintenanceFault& f) { return RestoreDatabase(db_, backup, f); }},
        {"compaction", [&](const MaintenanceFault& f) { return CompactDatabase(db_, f); }},
        {"backup", [&](const MaintenanceFault& f) { return BackupDatabase(db_, at, f).result; }},
    };
    for (const auto& command : commands) {
        for (MaintenanceStep step : {MaintenanceStep::Copy, MaintenanceStep::Flush,
                                     MaintenanceStep::Verify, MaintenanceStep::Replace}) {
            const std::string what =
                std::string(command.name) + " step " + std::to_string(static_cast<int>(step));
            QVector<MaintenanceStep> asked;
            const DbResult r = command.run([&](MaintenanceStep s) {
                asked << s;
                // Only the chosen step fails, with error 28 and the text "injected"; every other
                // step succeeds.
                return s == step ? DbResult::Error(28, QStringLiteral("injected")) : DbResult();
            });
            EXPECT_FALSE(r) << what;
            // The error text is 错误： followed by the number, CRLF, then the description.
            EXPECT_EQ(RunErrorText(r), QStringLiteral("错误：28\r\ninjected")) << what;
            // The last step asked must be the failing one, so nothing runs after the first fault.
            EXPECT_EQ(asked.last(), step) << what;
            expectUnchanged(what.c_str());
            // No temporary file and no backup may remain after any failure.
            EXPECT_EQ(files(),
                      (QStringList{QStringLiteral("ipmac.mdb"), QStringLiteral("saved.IPBF")}))
                << what;
        }
        // Without a fault the same command goes through every step.
        QVector<MaintenanceStep> asked;
        EXPECT_TRUE(command.run([&](MaintenanceStep s) {
            asked << s;
            return DbResult();
        })) << command.name;
        // A run without faults asks each of the four steps once.
        EXPECT_EQ(asked.size(), 4) << command.name;
        // Back to the original database for the next command.
        QFile::remove(db_);
        // A successful restore or compaction changed the live file, so its original bytes are
        // written back. Backups made by the successful run are deleted, except saved.IPBF.
        WriteBytes(db_, bytes_);
        for (const QString& f : files())
            if (f.endsWith(QStringLiteral(".IPBF")) && f != QStringLiteral("saved.IPBF"))
                QFile::remove(path(f));
    }
}

TEST_F(MaintenanceTest, AJournalLeftByACrashNeverReachesTheNewDatabase) {
    // Copy the database and its journal in the middle of a transaction that has already
    // written changed pages into the file: the state a crash leaves behind.
    const QString crashed = path(QStringLiteral("crashed"));
    ASSERT_TRUE(QDir().mkpath(crashed));
    const QString crashedDb = QDir(crashed).filePath(QStringLiteral("ipmac.mdb"));
    WithDb(db_, [&](QSqlDatabase& db) {
        // A two-page cache forces SQLite to write changed pages into the database file before
        // commit, while the rollback journal keeps the originals.
        Exec(db, QStringLiteral("PRAGMA cache_size=2"));
        Exec(db, QStringLiteral("BEGIN"));
        Exec(db, QStringLiteral("UPDATE 备案表 SET 备注 = 'changed', 责任人 = 'x'"));
        ASSERT_TRUE(QFile::exists(db_ + QStringLiteral("-journal")));
        ASSERT_NE(Bytes(db_), bytes_);  // pages spilled into the file
        // Copying the file together with its journal mid-transaction produces a hot journal that
        // SQLite would replay on the next open.
        ASSERT_TRUE(QFile::copy(db_, crashedDb));
        ASSERT_TRUE(
            QFile::copy(db_ + QStringLiteral("-journal"), crashedDb + QStringLiteral("-journal")));
        // The rollback returns db_ to its baseline; only the copies keep the crashed state.
        Exec(db, QStringLiteral("ROLLBACK"));
    });
    const QString backup = path(QStringLiteral("saved.IPBF"));
    MakeFilingDb(backup, 40, QStringLiteral("backup"));

    ASSERT_TRUE(RestoreDatabase(crashedDb, backup));
    EXPECT_EQ(Rows(crashedDb), Rows(backup));
    // The crashed journal must be gone; otherwise opening the restored file would replay old pages
    // onto it.
    EXPECT_FALSE(QFile::exists(crashedDb + QStringLiteral("-journal")));

    // Compaction rolls the crashed transaction back before it copies.
    QFile::remove(crashedDb);
    WithDb(db_, [&](QSqlDatabase& db) {
        Exec(db, QStringLiteral("PRAGMA cache_size=2"));
        Exec(db, QStringLiteral("BEGIN"));
        Exec(db, QStringLiteral("UPDATE 备案表 SET 备注 = 'changed', 责任人 = 'x'"));
        ASSERT_TRUE(QFile::copy(db_, crashedDb));
        ASSERT_TRUE(
            QFile::copy(db_ + QStringLiteral("-journal"), crashedDb + QStringLiteral("-journal")));
        Exec(db, QStringLiteral("ROLLBACK"));
    });
    // A correct compaction first rolls the hot journal back, so the result matches the original
    // 300 rows, not the half-written update.
    ASSERT_TRUE(CompactDatabase(crashedDb));
    EXPECT_EQ(Rows(crashedDb), rows_);
}

// Another program keeps its connection open and commits numbered changes while the database
// is compacted again and again: every change it saw committed is in the database afterwards,
// which is still the same file, so none went into a copy that was replaced.
TEST_F(MaintenanceTest, AWriterKeepingItsConnectionLosesNoCommittedChangeToCompaction) {
    // The inode is kept so the end of the test can show that compaction rewrote the file in place
    // and did not swap in a new one.
    const ino_t inode = Stat(db_).st_ino;
    std::atomic<bool> writing{true};
    std::atomic<int> compactions{0};
    QHash<int, QString> committed;  // ID -> the last value the writer saw committed
    int refused = 0;
    std::thread writer([&] {
        const QString name = QStringLiteral("maintenance-writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(db_);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("UPDATE 备案表 SET 备注=? WHERE ID=?"));
                QElapsedTimer clock;
                clock.start();
                // Writes go on until two compactions have ended, however slow they are.
                for (int i = 0;
                     (i < 300 || compactions.load() < 2) && i < 100000 && clock.elapsed() < 30000;
                     ++i) {
                    // IDs cycle from 1 to 300. Each later write to an ID replaces the expected
                    // value in committed, so only the last commit per ID is checked.
                    const int id = i % 300 + 1;
                    const QString value = QStringLiteral("writer %1").arg(i);
                    q.addBindValue(value);
                    q.addBindValue(id);
                    // Exactly one affected row confirms the update committed.
                    if (q.exec() && q.numRowsAffected() == 1)
                        committed[id] = value;
                    else
                        ++refused;  // "database is locked": not committed, nothing to keep
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // Clearing the flag ends the compaction loop below.
        writing = false;
    });
    // A writer that never pauses may keep the lock from a compaction for its whole wait (a
    // loaded machine makes that likely); the compaction then says the database is locked
    // and changes nothing, which loses nothing either.
    constexpr int kSqliteBusy = 5;
    // The loop stops when the writer finishes, after 500 successful compactions, or after 1000
    // attempts.
    for (int attempts = 0; writing && compactions.load() < 500 && attempts < 1000; ++attempts) {
        const DbResult r = CompactDatabase(db_);
        if (r)
            ++compactions;
        else
            EXPECT_EQ(r.number(), kSqliteBusy) << r.description().toStdString();
    }
    writer.join();
    EXPECT_GE(compactions.load(), 2);
    // More than 250 of the 300 IDs must have a committed value, so the check covers most rows.
    ASSERT_GT(committed.size(), 250) << refused << " changes refused";

    QHash<int, QString> stored;
    WithDb(db_, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, 备注 FROM 备案表")));
        while (q.next()) stored[q.value(0).toInt()] = q.value(1).toString();
    });
    int lost = 0;
    for (auto it = committed.cbegin(); it != committed.cend(); ++it)
        lost += stored.value(it.key()) != it.value();
    EXPECT_EQ(lost, 0) << "of " << committed.size() << " committed changes";
    // The same inode shows that compaction rewrote the file in place, so the writer's open
    // connection never pointed at a replaced file.
    EXPECT_EQ(Stat(db_).st_ino, inode);
    EXPECT_EQ(files(), QStringList{QStringLiteral("ipmac.mdb")});
}

// Compaction and restore change a database reached through a symbolic link where it lives:
// the link stays a link, the file keeps its inode, owner and mode.
TEST_F(MaintenanceTest, CompactionAndRestoreChangeTheDatabaseInPlaceThroughALink) {
    const QString backup = path(QStringLiteral("saved.IPBF"));
    MakeFilingDb(backup, 12, QStringLiteral("backup"));
    const QString link = path(QStringLiteral("link/ipmac.mdb"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("link"))));
    // The link lives in its own directory, so any temporary file created beside it would show up
    // there.
    ASSERT_TRUE(QFile::link(db_, link));
    ASSERT_EQ(::chmod(QFile::encodeName(db_).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only root can hand the file to other owner and group IDs; otherwise the ownership checks
        // are skipped.
        ASSERT_EQ(::chown(QFile::encodeName(db_).constData(), 4321, 4322), 0);
    }
    const struct stat before = Stat(db_);

    const struct {
        const char* name;
        std::function<DbResult()> run;
        QStringList rows;
    } cases[] = {
        {"compaction", [&] { return CompactDatabase(link); }, rows_},
        {"restore", [&] { return RestoreDatabase(link, backup); }, Rows(backup)},
    };
    for (const auto& c : cases) {
        const DbResult r = c.run();
        ASSERT_TRUE(r) << c.name << ": " << r.description().toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.name;
        EXPECT_EQ(Rows(db_), c.rows) << c.name;
        const struct stat after = Stat(db_);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
        // QDir::System also lists broken links, so a stray temporary next to the link would
        // appear. The link must be the only entry.
        EXPECT_EQ(QDir(path(QStringLiteral("link"))).entryList(QDir::Files | QDir::System),
                  QStringList{QStringLiteral("ipmac.mdb")})
            << c.name;
        EXPECT_EQ(files(), (QStringList{QStringLiteral("ipmac.mdb"), QStringLiteral("saved.IPBF")}))
            << c.name;
    }
}

// Temporary copies are private while they are written; a backup takes the database's owner,
// group and mode; a .part that a killed backup left is removed by the next one.
TEST_F(MaintenanceTest, CopiesArePrivateUntilDoneAndTakeTheDatabasesOwnerAndMode) {
    ASSERT_EQ(::chmod(QFile::encodeName(db_).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(db_).constData(), 4321, 4322), 0);
    }
    const QString stale = path(QStringLiteral("2001-2-3_04-05-06 备份.IPBF.part"));
    WriteBytes(stale, "cut short");
    const QString foreign = path(QStringLiteral("notes.IPBF.part"));  // not of our naming
    WriteBytes(foreign, "kept");
    const QString backup = path(QStringLiteral("saved.IPBF"));
    MakeFilingDb(backup, 12, QStringLiteral("backup"));

    // The mode of every temporary file while it is being written, seen at the flush.
    QStringList modes;
    // At the Flush step the callback records the permission bits of each temporary file present,
    // then lets the step succeed.
    const MaintenanceFault look = [&](MaintenanceStep step) {
        if (step != MaintenanceStep::Flush) return DbResult();
        for (const QString& f : files()) {
            // A file counts as a temporary of the tested commands if it is a .part other than the
            // foreign one, the compaction file, or a .restoring file.
            const bool ours =
                (f.endsWith(QStringLiteral(".part")) && f != QFileInfo(foreign).fileName()) ||
                f == CompactionFileName() || f.endsWith(QStringLiteral(".restoring"));
            // The mode is masked to its permission bits and written in octal, so a private file
            // reads "600".
            if (ours) modes << QString::number(Stat(path(f)).st_mode & 07777, 8);
        }
        return DbResult();
    };
    const BackupResult made = BackupDatabase(db_, QDateTime::fromString(kAt, Qt::ISODate), look);
    ASSERT_TRUE(made.result) << made.result.description().toStdString();
    ASSERT_TRUE(CompactDatabase(db_, look));
    ASSERT_TRUE(RestoreDatabase(db_, backup, look));
    // Each of the three commands created one temporary file, and each was readable by its owner
    // only.
    EXPECT_EQ(modes, (QStringList{"600", "600", "600"}));

    const struct stat database = Stat(db_);
    const struct stat copy = Stat(made.path);
    // The finished backup takes the database's mode of 0640 rather than the private 0600.
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    EXPECT_EQ(database.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(copy.st_uid, 4321u);
        EXPECT_EQ(copy.st_gid, 4322u);
        EXPECT_EQ(database.st_uid, 4321u);
        EXPECT_EQ(database.st_gid, 4322u);
    }
    // The stale .part follows the backup naming, so the backup removed it. The foreign .part does
    // not, so it stays.
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(foreign));

    // Restore onto a missing database makes it with the backup's owner and mode.
    ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0604), 0);
    QFile::remove(db_);
    ASSERT_TRUE(RestoreDatabase(db_, backup));
    // With no database to copy from, the restored file takes the backup's mode of 0604.
    EXPECT_EQ(Stat(db_).st_mode & 07777, 0604u);
    EXPECT_EQ(Rows(db_), Rows(backup));
}

}  // namespace
}  // namespace zelvarin
