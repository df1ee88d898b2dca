#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zelvarin::testing {

// A folder that can be made read-only even for root: a small, empty tmpfs, mounted in a
// mount namespace of this process's own (on a temporary folder, or over `over`, hiding what
// is there until the end of the test) and remounted read-only on request. Where that cannot
// be done, unavailable() says why (tests skip).
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& over = QString()) : path_(over) {
        if (path_.isEmpty()) path_ = dir_.path();
        if (path_.isEmpty() || (over.isEmpty() && !dir_.isValid())) {
            why_ = "no temporary folder";
            return;
        }
        // Once per process: mounts made below must never reach the machine's own namespace.
        static const std::string entered = [] {
            if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("mount --make-rprivate: ") + std::strerror(errno);
            return std::string();
        }();
        why_ = entered;
        if (!why_.empty()) return;
        if (::mount("zelvarin-ro", native(), "tmpfs", 0, "size=4m") != 0) {
            why_ = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(native(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    const std::string& unavailable() const { return why_; }
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

    // From now on nothing in the folder can be created, changed or removed.
    bool makeReadOnly() {
        return ::mount(nullptr, native(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool makeWritable() { return ::mount(nullptr, native(), nullptr, MS_REMOUNT, nullptr) == 0; }

  private:
    const char* native() {
        native_ = path_.toStdString();
        return native_.c_str();
    }

    QTemporaryDir dir_;
    QString path_;
    std::string why_;
    std::string native_;
    bool mounted_ = false;
};

}  // namespace zelvarin::testing
