#include "core/filing/database_maintenance.h"

#include "core/filing/filing_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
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

DbResult Missing(const QString& what, const QString& path) {
    return FileError(ENOENT, QStringLiteral("找不到%1“%2”").arg(what, path));
}

DbResult RemoveIfExists(const QString& path) {
    if (::unlink(Native(path).constData()) == 0 || errno == ENOENT) return {};
    return FileError(errno, QStringLiteral("无法删除文件“%1”").arg(path));
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

DbResult CopyBytes(const QString& from, const QString& to) {
    Fd in(::open(Native(from).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) return FileError(errno, QStringLiteral("无法打开文件“%1”").arg(from));
    Fd out(::open(Native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!out.ok()) return FileError(errno, QStringLiteral("无法创建文件“%1”").arg(to));
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return FileError(errno, QStringLiteral("无法读取文件“%1”").arg(from));
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), buffer.data() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return FileError(errno, QStringLiteral("无法写入文件“%1”").arg(to));
            }
            done += put;
        }
    }
}

DbResult SyncPath(const QString& path, int flags) {
    Fd fd(::open(Native(path).constData(), flags | O_CLOEXEC));
    if (!fd.ok()) return FileError(errno, QStringLiteral("无法打开“%1”").arg(path));
    // Some file systems cannot flush a folder; the rename itself has happened then.
    if (::fsync(fd.get()) != 0 && !((flags & O_DIRECTORY) && errno == EINVAL))
        return FileError(errno, QStringLiteral("无法将“%1”写入磁盘").arg(path));
    return {};
}

DbResult SyncFile(const QString& path) {
    return SyncPath(path, O_RDONLY);
}

// Renames over the target in one step and flushes the folder, so that the new name lasts.
DbResult RenameOver(const QString& from, const QString& to) {
    if (::rename(Native(from).constData(), Native(to).constData()) != 0)
        return FileError(errno, QStringLiteral("无法将“%1”改名为“%2”").arg(from, to));
    return SyncPath(FolderOf(to), O_RDONLY | O_DIRECTORY);
}

// The new file takes the old one's permissions, so a replaced database stays as private.
void KeepMode(const QString& file, const QString& like) {
    struct stat st {};
    if (::stat(Native(like).constData(), &st) == 0)
        ::chmod(Native(file).constData(), st.st_mode & 07777);
}

// A journal left beside the database belongs to the old file: SQLite would play it back
// into the new one.
DbResult RemoveCompanions(const QString& dbPath) {
    for (const char* suffix : {"-journal", "-wal"})
        if (DbResult r = RemoveIfExists(dbPath + QLatin1String(suffix)); !r) return r;
    return {};
}

// ---- Database ----------------------------------------------------------------------------

// One connection of its own, removed when it goes out of scope. Writable connections never
// create a missing file.
class Connection {
  public:
    Connection(const QString& path, bool writable) : name_(NextName()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        if (writable) {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                                   .toString(QUrl::FullyEncoded) +
                               QStringLiteral("?mode=rw"));
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(path);
        }
        if (!db.open()) opened_ = FromSqlError(db.lastError());
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    const DbResult& opened() const { return opened_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  private:
    static QString NextName() {
        static std::atomic<int> serial{0};
        return QStringLiteral("zelvarin-maintenance-%1").arg(serial++);
    }
    QString name_;
    DbResult opened_;
};

QString QuotedTable() {
    return QLatin1Char('"') + FilingTableName() + QLatin1Char('"');
}

DbResult CountRows(const QString& path, qint64* rows) {
    Connection c(path, false);
    if (!c.opened()) return c.opened();
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + QuotedTable()) || !q.next())
        return FromSqlError(q.lastError());
    *rows = q.value(0).toLongLong();
    return {};
}

// Opens the database for writing and reads from it, so that SQLite rolls back a
// transaction that a crash left in its journal before the file is copied or replaced.
DbResult Settle(const QString& path) {
    Connection c(path, true);
    if (!c.opened()) return c.opened();
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return FromSqlError(q.lastError());
    return {};
}

// A consistent copy through SQLite, which also leaves out the free pages.
DbResult VacuumInto(const QString& source, const QString& target) {
    Connection c(source, true);
    if (!c.opened()) return c.opened();
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(target);
    if (!q.exec()) return FromSqlError(q.lastError());
    return {};
}

// The written file must open as the filing database, pass SQLite's own check and hold
// every row of its source.
DbResult Verify(const QString& path, qint64 expectedRows) {
    if (DbResult r = CheckFilingDatabase(path); !r) return r;
    {
        Connection c(path, false);
        if (!c.opened()) return c.opened();
        QSqlQuery q(c.db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) return FromSqlError(q.lastError());
        QStringList faults;
        while (q.next()) faults << q.value(0).toString();
        if (faults != QStringList{QStringLiteral("ok")}) {
            return DbResult::Error(kDbErrIntegrity,
                                   QStringLiteral("数据库文件“%1”未通过完整性检查：%2")
                                       .arg(path, faults.mid(0, 5).join(QStringLiteral("; "))));
        }
    }
    qint64 rows = -1;
    if (DbResult r = CountRows(path, &rows); !r) return r;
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

// Runs the steps that bring a new file to `target` through `temp`. `copy` writes temp;
// `beforeRename` readies the target's place. Any failure removes temp.
template <typename Copy, typename BeforeRename>
DbResult ReplaceThroughTemp(const QString& temp, const QString& target, qint64 rows,
                            const MaintenanceFault& fault, Copy copy, BeforeRename beforeRename) {
    DbResult r = Injected(fault, MaintenanceStep::Copy);
    if (r) r = copy();
    if (r) r = Injected(fault, MaintenanceStep::Flush);
    if (r) r = SyncFile(temp);
    if (r) r = Injected(fault, MaintenanceStep::Verify);
    if (r) r = Verify(temp, rows);
    if (r) r = Injected(fault, MaintenanceStep::Rename);
    if (r) r = beforeRename();
    if (r) r = RenameOver(temp, target);
    if (!r) (void)RemoveIfExists(temp);
    return r;
}

// The database as it stands must exist and be the filing database; returns its row count.
DbResult CheckLiveDatabase(const QString& dbPath, qint64* rows) {
    if (!QFileInfo(dbPath).isFile()) return Missing(QStringLiteral("数据库文件"), dbPath);
    (void)Settle(dbPath);  // a file that is no database fails the check below
    if (DbResult r = CheckFilingDatabase(dbPath); !r) return r;
    return CountRows(dbPath, rows);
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
    qint64 rows = 0;
    if (DbResult r = CheckLiveDatabase(dbPath, &rows); !r) return {r, {}};
    const QString target = Beside(dbPath, BackupFileName(at));
    const QString temp = target + QStringLiteral(".part");
    if (DbResult r = RemoveIfExists(temp); !r) return {r, {}};
    DbResult r = ReplaceThroughTemp(
        temp, target, rows, fault, [&] { return VacuumInto(dbPath, temp); },
        [] { return DbResult(); });
    return {r, r ? target : QString()};
}

DbResult RestoreDatabase(const QString& dbPath, const QString& backupPath,
                         const MaintenanceFault& fault) {
    if (!QFileInfo(backupPath).isFile()) return Missing(QStringLiteral("备份文件"), backupPath);
    if (DbResult r = CheckFilingDatabase(backupPath); !r) return r;
    qint64 rows = 0;
    if (DbResult r = CountRows(backupPath, &rows); !r) return r;

    QString temp = dbPath + QStringLiteral(".restoring");
    if (SameFile(temp, backupPath)) temp += QLatin1Char('2');  // never remove the chosen file
    if (DbResult r = RemoveIfExists(temp); !r) return r;
    // The old database is only replaced, never repaired; a crashed transaction in it is
    // rolled back first so that its journal cannot reach the new file.
    if (QFileInfo::exists(dbPath)) (void)Settle(dbPath);
    return ReplaceThroughTemp(
        temp, dbPath, rows, fault, [&] { return CopyBytes(backupPath, temp); },
        [&] {
            KeepMode(temp, dbPath);
            return RemoveCompanions(dbPath);
        });
}

DbResult CompactDatabase(const QString& dbPath, const MaintenanceFault& fault) {
    const QString temp = Beside(dbPath, CompactionFileName());
    if (SameFile(temp, dbPath)) {
        return DbResult::Error(EINVAL,
                               QStringLiteral("数据库文件“%1”与压缩用的临时文件同名").arg(dbPath));
    }
    qint64 rows = 0;
    if (DbResult r = CheckLiveDatabase(dbPath, &rows); !r) return r;
    // Left by an earlier compaction that failed or was cut short.
    if (DbResult r = RemoveIfExists(temp); !r) return r;
    return ReplaceThroughTemp(
        temp, dbPath, rows, fault, [&] { return VacuumInto(dbPath, temp); },
        [&] {
            KeepMode(temp, dbPath);
            return RemoveCompanions(dbPath);
        });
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
