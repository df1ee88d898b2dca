#include "core/filing/database_maintenance.h"

#include "core/filing/database.h"
#include "core/filing/filing_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvarin {

namespace {

// ---- Files -------------------------------------------------------------------------------

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

DbResult FileError(int err, const QString& what) {
    return DbResult::Error(err, what + QStringLiteral("：") + qt_error_string(err));
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

QString Beside(const QString& path, const QString& name) {
    return QDir(FolderOf(path)).filePath(name);
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// The file a path stands for: a database reached through a symbolic link is changed where it
// lives, and the link stays a link.
QString Resolved(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    if (info.isSymLink()) return info.symLinkTarget();
    return path;
}

DbResult Missing(const QString& what, const QString& path) {
    return FileError(ENOENT, QStringLiteral("找不到%1“%2”").arg(what, path));
}

DbResult RemoveIfExists(const QString& path) {
    if (::unlink(Native(path).constData()) == 0 || errno == ENOENT) return {};
    return FileError(errno, QStringLiteral("无法删除文件“%1”").arg(path));
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Removes a temporary file of ours that no running command holds (see PrivateFile); one
// that another command is still writing is left to it.
DbResult RemoveStale(const QString& path) {
    Fd fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.ok()) return errno == ENOENT || errno == ELOOP ? RemoveIfExists(path) : DbResult();
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return FileError(EBUSY, QStringLiteral("文件“%1”正被另一个数据库操作使用").arg(path));
    return RemoveIfExists(path);
}

// A new file of ours beside the database: created empty and private (0600), so nothing of
// the records shows before it is complete, and held under an flock while the command runs,
// so that the next run can tell a file a killed command left behind. Removed unless kept.
// Closed only after every SQLite connection on it: closing a descriptor drops the process's
// POSIX locks on the file.
class PrivateFile {
  public:
    explicit PrivateFile(QString path) : path_(std::move(path)) {}
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile() {
        if (fd_.ok() && !kept_) (void)RemoveIfExists(path_);
    }
    DbResult create() {
        fd_.reset(::open(Native(path_).constData(),
                         O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd_.ok()) return FileError(errno, QStringLiteral("无法创建文件“%1”").arg(path_));
        (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
        return {};
    }
    const QString& path() const { return path_; }
    int fd() const { return fd_.get(); }
    void keep() { kept_ = true; }

  private:
    QString path_;
    Fd fd_;
    bool kept_ = false;
};

// Gives a copy the owner, group and permissions of the file it stands for. The owner can
// only be given by root; anyone else owns the copy already.
void TakeOwnership(int fd, const QString& like) {
    struct stat st {};
    if (::stat(Native(like).constData(), &st) != 0) return;
    (void)::fchown(fd, st.st_uid, st.st_gid);
    (void)::fchmod(fd, st.st_mode & 07777);
}

DbResult CopyBytes(const QString& from, int out, const QString& to) {
    Fd in(::open(Native(from).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) return FileError(errno, QStringLiteral("无法打开文件“%1”").arg(from));
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return FileError(errno, QStringLiteral("无法读取文件“%1”").arg(from));
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return FileError(errno, QStringLiteral("无法写入文件“%1”").arg(to));
            }
            done += put;
        }
    }
}

DbResult SyncFd(int fd, const QString& path) {
    if (::fsync(fd) != 0) return FileError(errno, QStringLiteral("无法将“%1”写入磁盘").arg(path));
    return {};
}

// Renames over the target in one step and flushes the folder, so that the new name lasts.
// Only for backups: nothing has a backup open as its database.
DbResult RenameOver(const QString& from, const QString& to) {
    if (::rename(Native(from).constData(), Native(to).constData()) != 0)
        return FileError(errno, QStringLiteral("无法将“%1”改名为“%2”").arg(from, to));
    Fd folder(::open(Native(FolderOf(to)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot flush a folder; the rename itself has happened then.
    if (folder.ok() && ::fsync(folder.get()) != 0 && errno != EINVAL)
        return FileError(errno, QStringLiteral("无法将“%1”写入磁盘").arg(FolderOf(to)));
    return {};
}

// ---- Database ----------------------------------------------------------------------------

// A writer that holds the database this long makes the command fail with "database is
// locked" rather than wait for ever; SQLite's busy handler retries within it.
constexpr int kBusyMilliseconds = 10000;
// Backup and compaction start over when another program commits while they copy; this many
// times.
constexpr int kCopyAttempts = 5;

DbResult SqliteError(sqlite3* db, int rc) {
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return DbResult::Error(rc & 0xff, QString::fromUtf8(text));
}

// One SQLite connection of its own, on an existing file.
class Sqlite {
  public:
    Sqlite(const QString& path, bool writable)
        : Sqlite(path, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) {}
    Sqlite(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(Native(path).constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) opened_ = SqliteError(db_, rc);
        if (db_) sqlite3_busy_timeout(db_, kBusyMilliseconds);
    }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    ~Sqlite() { sqlite3_close_v2(db_); }
    const DbResult& opened() const { return opened_; }
    sqlite3* get() const { return db_; }

    DbResult exec(const char* sql) const {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? DbResult() : SqliteError(db_, rc);
    }
    // A statement with at most one text value bound, its first column of the first row read
    // into *first when given.
    DbResult run(const QString& sql, const QString& value = {}, qint64* first = nullptr) const {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) return SqliteError(db_, rc);
        const QByteArray bound = value.toUtf8();
        if (!value.isNull())
            sqlite3_bind_text(stmt, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW && first) *first = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? DbResult() : SqliteError(db_, rc);
    }

  private:
    sqlite3* db_ = nullptr;
    DbResult opened_;
};

QString QuotedTable() {
    return QLatin1Char('"') + FilingTableName() + QLatin1Char('"');
}

DbResult CountRows(const Sqlite& c, qint64* rows) {
    return c.run(QStringLiteral("SELECT count(*) FROM ") + QuotedTable(), {}, rows);
}

DbResult CountRows(const QString& path, qint64* rows) {
    Sqlite c(path, false);
    if (!c.opened()) return c.opened();
    return CountRows(c, rows);
}

// The change counter of the database header, which every committed write transaction
// raises: equal readings mean that nothing was committed in between. Read through SQLite's
// own descriptor, since opening and closing another one would drop its locks.
DbResult ChangeCounter(const Sqlite& c, quint32* counter) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(c.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return DbResult::Error(SQLITE_IOERR, QStringLiteral("无法读取数据库文件头"));
    unsigned char bytes[4] = {};
    const int rc = file->pMethods->xRead(file, bytes, 4, 24);
    if (rc != SQLITE_OK) return SqliteError(c.get(), rc);
    *counter = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
               quint32(bytes[3]);
    return {};
}

// The rows and the change counter of one committed state of the database.
DbResult ReadState(const Sqlite& c, qint64* rows, quint32* counter) {
    if (DbResult r = c.exec("BEGIN"); !r) return r;
    DbResult r = CountRows(c, rows);
    if (r) r = ChangeCounter(c, counter);
    (void)c.exec("COMMIT");
    return r;
}

// Opens the database for writing and reads from it, so that SQLite rolls back a
// transaction that a crash left in its journal before the file is copied.
DbResult Settle(const QString& path) {
    Sqlite c(path, true);
    if (!c.opened()) return c.opened();
    return c.run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

// SQLite's online backup from one connection's database into another's, in place: the
// target file keeps its inode, so a program that has it open goes on working on the database
// and never on a detached file. The target's write lock is taken by the first step and held
// until the copy is committed or given up.
class OnlineBackup {
  public:
    OnlineBackup(const Sqlite& into, const Sqlite& from)
        : into_(into), backup_(sqlite3_backup_init(into.get(), "main", from.get(), "main")) {}
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;
    ~OnlineBackup() {
        if (backup_) sqlite3_backup_finish(backup_);
    }
    // Takes the target's exclusive lock and copies nothing: a writer that holds the database
    // makes this wait; anyone who comes later waits, or is told the database is locked,
    // until finish().
    // The source must not be empty, or this would already be the whole copy.
    DbResult lock() {
        if (!backup_) return SqliteError(into_.get(), sqlite3_errcode(into_.get()));
        const int rc = sqlite3_backup_step(backup_, 0);
        return rc == SQLITE_OK ? DbResult() : SqliteError(nullptr, rc);
    }
    // Copies every page and commits.
    DbResult finish() {
        if (!backup_) return SqliteError(into_.get(), sqlite3_errcode(into_.get()));
        const int rc = sqlite3_backup_step(backup_, -1);
        const int finished = sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        if (rc != SQLITE_DONE) return SqliteError(nullptr, rc);
        if (finished != SQLITE_OK) return SqliteError(into_.get(), finished);
        return {};
    }

  private:
    const Sqlite& into_;
    sqlite3_backup* backup_;
};

DbResult CopyInto(const QString& into, const QString& from) {
    Sqlite dst(into, true);
    if (!dst.opened()) return dst.opened();
    Sqlite src(from, false);
    if (!src.opened()) return src.opened();
    return OnlineBackup(dst, src).finish();
}

// The written file must open as the filing database, pass SQLite's own check and hold
// every row of its source.
DbResult Verify(const QString& path, qint64 expectedRows) {
    if (DbResult r = CheckFilingDatabase(path); !r) return r;
    Sqlite c(path, false);
    if (!c.opened()) return c.opened();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(c.get(), "PRAGMA integrity_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return SqliteError(c.get(), rc);
    QStringList faults;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        faults << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return SqliteError(c.get(), rc);
    if (faults != QStringList{QStringLiteral("ok")}) {
        return DbResult::Error(kDbErrIntegrity,
                               QStringLiteral("数据库文件“%1”未通过完整性检查：%2")
                                   .arg(path, faults.mid(0, 5).join(QStringLiteral("; "))));
    }
    qint64 rows = -1;
    if (DbResult r = CountRows(c, &rows); !r) return r;
    if (rows != expectedRows) {
        return DbResult::Error(kDbErrRowCount,
                               QStringLiteral("数据库文件“%1”中有%2条记录，应为%3条")
                                   .arg(path)
                                   .arg(rows)
                                   .arg(expectedRows));
    }
    return {};
}

// ---- The steps ---------------------------------------------------------------------------

DbResult Injected(const MaintenanceFault& fault, MaintenanceStep step) {
    return fault ? fault(step) : DbResult();
}

// Flushes and verifies the copy written into the temporary file.
DbResult FinishTemp(const PrivateFile& temp, qint64 rows, const MaintenanceFault& fault) {
    DbResult r = Injected(fault, MaintenanceStep::Flush);
    if (r) r = SyncFd(temp.fd(), temp.path());
    if (r) r = Injected(fault, MaintenanceStep::Verify);
    if (r) r = Verify(temp.path(), rows);
    if (r) r = Injected(fault, MaintenanceStep::Replace);
    return r;
}

// The database as it stands must exist and be the filing database.
DbResult CheckLiveDatabase(const QString& dbPath) {
    if (!QFileInfo(dbPath).isFile()) return Missing(QStringLiteral("数据库文件"), dbPath);
    (void)Settle(dbPath);  // a file that is no database fails the check below
    return CheckFilingDatabase(dbPath);
}

// A database that can only be read is never replaced.
DbResult CheckReplaceable(const QString& dbPath) {
    const DatabaseState state = DecideDatabaseState(dbPath, ReadDatabaseFileFacts(dbPath));
    return state.mode == DatabaseMode::ReadWrite ? DbResult() : state.problem;
}

// Temporary backups of our own naming: "<BackupFileName> .part".
bool IsBackupPart(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}_\\d{2}-\\d{2}-\\d{2} 备份\\.IPBF\\.part$"));
    return pattern.match(name).hasMatch();
}

// Backups cut short by a kill leave their .part behind.
void RemoveStaleBackupParts(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.IPBF.part")}, QDir::Files | QDir::System);
    for (const QString& name : names)
        if (IsBackupPart(name)) (void)RemoveStale(QDir(folder).filePath(name));
}

// Writes a compact copy of the database into temp, flushed and verified. *moved: a write was
// committed while it copied, so the row count it would be checked against may be of another
// state; nothing is verified then.
DbResult SnapshotInto(const QString& dbPath, const PrivateFile& temp, const MaintenanceFault& fault,
                      bool* moved) {
    Sqlite source(dbPath, false);
    if (!source.opened()) return source.opened();
    qint64 rows = 0;
    quint32 before = 0, after = 0;
    DbResult r = ReadState(source, &rows, &before);
    // VACUUM INTO reads in a transaction of its own: a count in the same one is not possible.
    if (r) r = Injected(fault, MaintenanceStep::Copy);
    if (r) r = source.run(QStringLiteral("VACUUM INTO ?"), temp.path());
    if (r) r = ReadState(source, &rows, &after);
    if (!r) return r;
    *moved = after != before;
    if (*moved) return {};
    return FinishTemp(temp, rows, fault);
}

DbResult Busy(const QString& dbPath) {
    return DbResult::Error(SQLITE_BUSY,
                           QStringLiteral("数据库文件“%1”在操作期间不断被其他程序修改，"
                                          "未作改动，请稍后再试")
                               .arg(dbPath));
}

// One attempt at compaction. The database's write lock is held while the copy is read and
// checked, so no other program can commit meanwhile; the copy back takes the lock afresh,
// and a writer that slipped in between the two shows in the header's change counter: this
// attempt is given up then (*raced), nothing written. A writer that comes later waits, or
// is told the database is locked, until the compacted database is in place.
DbResult CompactOnce(const QString& live, const PrivateFile& temp, const MaintenanceFault& fault,
                     bool* raced) {
    Sqlite dst(live, true);
    if (!dst.opened()) return dst.opened();
    if (DbResult r = dst.exec("BEGIN IMMEDIATE"); !r) return r;
    qint64 rows = 0;
    quint32 counter = 0;
    DbResult r = CountRows(dst, &rows);
    if (r) r = ChangeCounter(dst, &counter);
    if (r) {
        Sqlite source(live, false);
        r = source.opened();
        if (r) r = Injected(fault, MaintenanceStep::Copy);
        if (r) r = source.run(QStringLiteral("VACUUM INTO ?"), temp.path());
    }
    if (r) r = FinishTemp(temp, rows, fault);
    (void)dst.exec("ROLLBACK");  // nothing was written through it
    if (!r) return r;

    Sqlite compacted(temp.path(), false);
    if (!compacted.opened()) return compacted.opened();
    OnlineBackup copyBack(dst, compacted);
    if (DbResult locked = copyBack.lock(); !locked) return locked;
    quint32 now = 0;
    if (DbResult read = ChangeCounter(dst, &now); !read) return read;
    if (now != counter) {
        *raced = true;
        return {};
    }
    return copyBack.finish();
}

}  // namespace

QString BackupFileName(const QDateTime& at) {
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1-%2-%3_%4-%5-%6 备份.IPBF")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString CompactionFileName() {
    return QStringLiteral("NewDB.mdb");
}

BackupResult BackupDatabase(const QString& dbPath, const QDateTime& at,
                            const MaintenanceFault& fault) {
    if (DbResult r = CheckLiveDatabase(dbPath); !r) return {r, {}};
    const QString target = Beside(dbPath, BackupFileName(at));
    RemoveStaleBackupParts(FolderOf(dbPath));
    const QString tempPath = target + QStringLiteral(".part");
    if (DbResult r = RemoveStale(tempPath); !r) return {r, {}};
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        PrivateFile temp(tempPath);
        if (DbResult r = temp.create(); !r) return {r, {}};
        bool moved = false;
        DbResult r = SnapshotInto(dbPath, temp, fault, &moved);
        if (!r) return {r, {}};
        if (moved) continue;
        TakeOwnership(temp.fd(), dbPath);
        if (r = RenameOver(temp.path(), target); !r) return {r, {}};
        temp.keep();
        return {r, target};
    }
    return {Busy(dbPath), {}};
}

DbResult RestoreDatabase(const QString& dbPath, const QString& backupPath,
                         const MaintenanceFault& fault) {
    const QString live = Resolved(dbPath);
    if (DbResult r = CheckReplaceable(live); !r) return r;
    if (!QFileInfo(backupPath).isFile()) return Missing(QStringLiteral("备份文件"), backupPath);
    if (DbResult r = CheckFilingDatabase(backupPath); !r) return r;
    qint64 rows = 0;
    if (DbResult r = CountRows(backupPath, &rows); !r) return r;
    if (SameFile(live, backupPath)) return Verify(live, rows);

    QString tempPath = live + QStringLiteral(".restoring");
    if (SameFile(tempPath, backupPath)) tempPath += QLatin1Char('2');  // never the chosen file
    if (DbResult r = RemoveStale(tempPath); !r) return r;
    PrivateFile temp(tempPath);
    if (DbResult r = temp.create(); !r) return r;
    DbResult r = Injected(fault, MaintenanceStep::Copy);
    if (r) r = CopyBytes(backupPath, temp.fd(), temp.path());
    if (r) r = FinishTemp(temp, rows, fault);
    if (!r) return r;
    // A missing database is made from the backup, with the backup's owner and permissions.
    std::optional<PrivateFile> created;
    if (!QFileInfo::exists(live)) {
        created.emplace(live);
        if (DbResult c = created->create(); !c) return c;
    }
    r = CopyInto(live, temp.path());
    if (r && created) {
        TakeOwnership(created->fd(), backupPath);
        created->keep();
    }
    return r;
}

DbResult CompactDatabase(const QString& dbPath, const MaintenanceFault& fault) {
    const QString live = Resolved(dbPath);
    const QString tempPath = Beside(live, CompactionFileName());
    if (SameFile(tempPath, live)) {
        return DbResult::Error(EINVAL,
                               QStringLiteral("数据库文件“%1”与压缩用的临时文件同名").arg(dbPath));
    }
    if (DbResult r = CheckReplaceable(live); !r) return r;
    if (DbResult r = CheckLiveDatabase(live); !r) return r;
    // Left by an earlier compaction that failed or was cut short.
    if (DbResult r = RemoveStale(tempPath); !r) return r;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        PrivateFile temp(tempPath);
        if (DbResult r = temp.create(); !r) return r;
        bool raced = false;
        if (DbResult r = CompactOnce(live, temp, fault, &raced); !r || !raced) return r;
    }
    return Busy(dbPath);
}

QString BackupSucceededText(const QString& backupPath) {
    return QStringLiteral("数据已成功备份到：  ") + backupPath;
}

QString RestoreSucceededText() {
    return QStringLiteral("恢复数据库成功！");
}

QString CompactSucceededText() {
    return QStringLiteral("数据库压缩成功!");
}

QString RunErrorText(const DbResult& error) {
    return QStringLiteral("错误：") + QString::number(error.number()) + QStringLiteral("\r\n") +
           error.description();
}

}  // namespace zelvarin
