/*
 * Opens .xlsx packages with libzip, from a path on disk or from bytes in memory, and reads their
 * parts by name within size limits. OpenFile and OpenBytes turn libzip's open errors into
 * BookStatus codes through OpenFailure and return a ZipPackage that owns the archive. Read finds a
 * part by name without regard to case and refuses it from its directory entry if it is encrypted
 * or declared too large. It then decompresses the part in 64 KiB chunks, counting each chunk
 * against the per-part limit and against bytesRead_. bytesRead_ is a running total kept across
 * every Read on the same package.
 */
#include "core/import/xlsx_package.h"

#include <QFile>

#include <zip.h>

namespace zelvarin {

namespace {

// The zip_error_t is built only to get libzip's message for the code; that text is appended for
// the cannot-open and default cases. what is the path, or the in-memory label.
BookStatus OpenFailure(int zipError, const QString& what) {
    zip_error_t error;
    zip_error_init_with_code(&error, zipError);
    const QString detail = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    // ZIP_ER_NOZIP is reported as damage without libzip's text; open, read and no-such-file errors
    // mean the file could not be reached; every other code is reported as damage.
    switch (zipError) {
        case ZIP_ER_NOZIP:
            // Only what starts like a zip comes here: one cut short or otherwise broken.
            return BookStatus::Error(
                kBookErrDamaged,
                QStringLiteral("工作簿已损坏：“%1”不是完整的 zip 压缩包").arg(what));
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_NOENT:
            return BookStatus::Error(kBookErrCannotOpen,
                                     QStringLiteral("无法打开“%1”：%2").arg(what, detail));
        default:
            return BookStatus::Error(kBookErrDamaged,
                                     QStringLiteral("工作簿已损坏：“%1”（%2）").arg(what, detail));
    }
}

BookStatus TooLarge(const QString& name, qint64 limit) {
    return BookStatus::Error(
        kBookErrTooLarge,
        QStringLiteral("工作簿中的“%1”解压后超过 %2 字节的上限，不予读取").arg(name).arg(limit));
}

}  // namespace

// archive may start out null, because OpenBytes stores archive_ only after libzip accepts the
// buffer.
ZipPackage::ZipPackage(struct zip* archive, QByteArray bytes, qint64 maxPartBytes,
                       qint64 maxPackageBytes)
    : archive_(archive),
      bytes_(std::move(bytes)),
      maxPartBytes_(maxPartBytes),
      maxPackageBytes_(maxPackageBytes) {}

// A package whose open failed still has a null archive_ and is skipped here.
ZipPackage::~ZipPackage() {
    if (archive_) zip_discard(archive_);
}

std::unique_ptr<ZipPackage> ZipPackage::OpenFile(const QString& path, BookStatus* status,
                                                 qint64 maxPartBytes) {
    int error = 0;
    // encodeName gives the path in the file system's local encoding, so non-ASCII paths reach
    // libzip as the system names them.
    struct zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        *status = OpenFailure(error, path);
        return nullptr;
    }
    *status = {};
    // A file-backed package always takes the default package limit; only OpenBytes lets the caller
    // set it.
    return std::unique_ptr<ZipPackage>(new ZipPackage(archive, {}, maxPartBytes, kMaxPackageBytes));
}

std::unique_ptr<ZipPackage> ZipPackage::OpenBytes(const QByteArray& bytes, BookStatus* status,
                                                  qint64 maxPartBytes, qint64 maxPackageBytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows the bytes; the package keeps its own reference to them.
    std::unique_ptr<ZipPackage> package(
        new ZipPackage(nullptr, bytes, maxPartBytes, maxPackageBytes));
    // The buffer points into package->bytes_, not into the argument, so the memory lives exactly
    // as long as the package and its archive; the 0 tells libzip not to free it.
    zip_source_t* source = zip_source_buffer_create(
        package->bytes_.constData(), zip_uint64_t(package->bytes_.size()), 0, &error);
    struct zip* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // On failure the source still belongs to the caller and is freed here; on success the
        // opened archive holds it, so it is not freed.
        if (source) zip_source_free(source);
        *status = OpenFailure(zip_error_code_zip(&error), QStringLiteral("内存中的工作簿"));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    package->archive_ = archive;
    *status = {};
    return package;
}

// An unknown name gives found false with an ok status; a found part whose read fails gives found
// true, an error status and empty bytes.
PartResult ZipPackage::Read(const QString& name) {
    PartResult result;
    const zip_int64_t index = zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) return result;
    result.found = true;

    zip_stat_t stat;
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0) {
        result.status = BookStatus::Error(
            kBookErrDamaged, QStringLiteral("工作簿已损坏：无法读取“%1”的目录项").arg(name));
        return result;
    }
    // This is checked only when libzip marks the field valid; any encryption method other than
    // none is refused before the entry is opened.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        result.status =
            BookStatus::Error(kBookErrEncrypted, QStringLiteral("工作簿中的“%1”已加密").arg(name));
        return result;
    }
    // This is an early refusal from the declared size. For example, with the 200 MiB default, an
    // entry declaring 300 MiB is refused without decompressing anything.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > quint64(maxPartBytes_)) {
        result.status = TooLarge(name, maxPartBytes_);
        return result;
    }

    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) {
        result.status = BookStatus::Error(
            kBookErrDamaged, QStringLiteral("工作簿已损坏：无法打开“%1”（%2）")
                                 .arg(name, QString::fromUtf8(zip_strerror(archive_))));
        return result;
    }
    // The declared size is a hint only: the data itself is counted against the limit.
    char chunk[64 * 1024];
    // The loop ends when zip_fread returns 0 at the end of the data, or at the first error or
    // limit hit.
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            result.status = BookStatus::Error(
                kBookErrDamaged,
                QStringLiteral("工作簿已损坏：无法解压“%1”（%2）")
                    .arg(name, QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)))));
            break;
        }
        if (n == 0) break;
        // The limit is checked before appending, so bytes never exceed maxPartBytes_, whatever
        // size the entry declared.
        if (result.bytes.size() + n > maxPartBytes_) {
            result.status = TooLarge(name, maxPartBytes_);
            break;
        }
        // bytesRead_ spans every Read on this package. With the 128 MiB default, a 100 MiB part
        // leaves 28 MiB for all later parts. Chunks of a part that fails later still stay in the
        // total.
        if (bytesRead_ + n > maxPackageBytes_) {
            result.status = BookStatus::Error(
                kBookErrTooLarge,
                QStringLiteral("工作簿解压后超过 %1 字节的上限，不予读取").arg(maxPackageBytes_));
            break;
        }
        bytesRead_ += n;
        result.bytes.append(chunk, qsizetype(n));
    }
    zip_fclose(file);
    // Any error drops the partial data, so a caller never gets bytes together with a failed
    // status.
    if (!result.status.ok()) result.bytes.clear();
    return result;
}

}  // namespace zelvarin
