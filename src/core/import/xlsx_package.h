#pragma once

#include "core/import/workbook_result.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct zip;

namespace zelvarin {

// No part of a workbook is read beyond this size, declared or actual.
inline constexpr qint64 kMaxPartBytes = 200LL * 1024 * 1024;
// Nor more than this of all parts of one package together, decompressed: with the limits on
// cells and strings, this keeps the reader's peak memory for any file well under 1 GB.
inline constexpr qint64 kMaxPackageBytes = 128LL * 1024 * 1024;

struct PartResult {
    BookStatus status;
    bool found = false;  // false, with an ok status, when the package has no such part
    QByteArray bytes;
};

// The parts (files) of an .xlsx package by name. An interface so that tests and the fuzzer
// can hand the reader parts without a zip around them.
class PartSource {
  public:
    virtual ~PartSource() = default;
    // name as in the package ("xl/workbook.xml"), matched without regard to case.
    virtual PartResult Read(const QString& name) = 0;
};

// A zip package read through libzip, every part bounded by maxPartBytes and all parts read
// together by maxPackageBytes.
class ZipPackage : public PartSource {
  public:
    static std::unique_ptr<ZipPackage> OpenFile(const QString& path, BookStatus* status,
                                                qint64 maxPartBytes = kMaxPartBytes);
    static std::unique_ptr<ZipPackage> OpenBytes(const QByteArray& bytes, BookStatus* status,
                                                 qint64 maxPartBytes = kMaxPartBytes,
                                                 qint64 maxPackageBytes = kMaxPackageBytes);
    ~ZipPackage() override;
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    PartResult Read(const QString& name) override;

  private:
    ZipPackage(struct zip* archive, QByteArray bytes, qint64 maxPartBytes, qint64 maxPackageBytes);

    struct zip* archive_;
    QByteArray bytes_;  // the archive itself when opened from memory
    qint64 maxPartBytes_;
    qint64 maxPackageBytes_;
    qint64 bytesRead_ = 0;  // decompressed, of every part read so far
};

}  // namespace zelvarin
