/*
 * Writes an xlsx workbook with libxlsxwriter into a temporary file beside the target and moves it
 * into place only when every step has succeeded. Each adding and writing call forwards to the
 * library and passes its result through Check or Fail, which keep only the first failure; every
 * later call then returns early. Finish must come last: it closes the workbook, sets permissions
 * and renames the file. Discard, also run by the destructor, frees the library workbook and
 * deletes any temporary file still named.
 */
#include "core/export/workbook_file.h"

#include "core/import/cell_text.h"

#include <QFile>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelvarin {

namespace {

// Spreadsheet name of a 0-based cell, using letters in base 26 with no zero digit. (4, 25) gives
// "Z5". (0, 26) gives "AA1": 27 yields 'A', then (27-1)/26 = 1 yields another 'A'.
QString CellName(int row, int column) {
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// A new file gets the usual permissions under the user's umask, not the temporary file's 0600,
// or those of the file given (a filing database stays as private in a workbook).
void GivePermissions(const QString& path, const QString& like) {
    struct stat st {};
    if (!like.isEmpty() && stat(QFile::encodeName(like).constData(), &st) == 0) {
        // Only the permission bits of like are copied, not its file type or set-id bits.
        chmod(QFile::encodeName(path).constData(), st.st_mode & 0777);
        return;
    }
    // The umask can only be read by setting it, so it is set to 0 and put straight back. With a
    // mask of 022, the file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

}  // namespace

WorkbookFile::WorkbookFile(const QString& path) : path_(path) {
    // The temporary file sits in the target's folder, so the final rename stays within one file
    // system. Auto-removal is off because the file must outlive this object, and the file is
    // closed so the library can write to that name.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        Fail(kExportErrCannotWrite,
             QStringLiteral("无法写入文件“%1”：%2").arg(path, temp.errorString()));
        return;
    }
    tempPath_ = temp.fileName();
    temp.close();
    workbook_ = workbook_new(QFile::encodeName(tempPath_).constData());
    if (!workbook_) Fail(kExportErrLibrary, QStringLiteral("无法创建电子表格（内存不足）"));
}

WorkbookFile::~WorkbookFile() {
    Discard();
}

// Does nothing on a second call, because both members are cleared. workbook_close frees the
// library workbook, and the temporary file it writes is then deleted.
void WorkbookFile::Discard() {
    if (workbook_) workbook_close(workbook_);
    workbook_ = nullptr;
    if (!tempPath_.isEmpty()) QFile::remove(tempPath_);
    tempPath_.clear();
}

void WorkbookFile::Fail(int number, const QString& description) {
    // Once failure_ is set, ok() is false and later descriptions are dropped.
    if (ok()) failure_ = ExportResult::Failure(number, description);
}

void WorkbookFile::Check(lxw_error error, const QString& what) {
    if (error == LXW_NO_ERROR) return;
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        Fail(kExportErrCellTooLong,
             QStringLiteral("%1的文字超过电子表格单元格能容纳的 32767 个字符").arg(what));
    else
        Fail(kExportErrLibrary, QStringLiteral("写入电子表格失败（%1）：%2")
                                    .arg(what, QString::fromUtf8(lxw_strerror(error))));
}

lxw_worksheet* WorkbookFile::AddSheet(const QString& name) {
    if (!ok()) return nullptr;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.toUtf8().constData());
    if (!sheet) Fail(kExportErrLibrary, QStringLiteral("无法添加工作表“%1”").arg(name));
    return sheet;
}

lxw_format* WorkbookFile::AddFormat() {
    if (!ok()) return nullptr;
    lxw_format* format = workbook_add_format(workbook_);
    if (!format) Fail(kExportErrLibrary, QStringLiteral("无法添加单元格格式（内存不足）"));
    return format;
}

void WorkbookFile::WriteText(lxw_worksheet* sheet, int row, int column, const QString& text,
                             lxw_format* format) {
    if (!ok()) return;
    // An empty text becomes a blank cell that keeps its format, so the cell's borders still show.
    if (text.isEmpty()) return WriteBlank(sheet, row, column, format);
    const QString what = QStringLiteral("单元格 ") + CellName(row, column);
    // Counted before the escapes below, which a reader takes back out.
    if (CellCharCount(text) > kMaxCellChars)
        return Check(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, what);
    // The writer escapes control characters as "_xHHHH_" but leaves such text itself as it
    // is, which would then read back as the character it names.
    Check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column),
                                 EscapeLiteralXmlEscapes(text).toUtf8().constData(), format),
          what);
}

void WorkbookFile::WriteNumber(lxw_worksheet* sheet, int row, int column, double value,
                               lxw_format* format) {
    if (!ok()) return;
    Check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), value, format),
          QStringLiteral("单元格 ") + CellName(row, column));
}

void WorkbookFile::WriteBlank(lxw_worksheet* sheet, int row, int column, lxw_format* format) {
    if (!ok()) return;
    Check(worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(column), format),
          QStringLiteral("单元格 ") + CellName(row, column));
}

ExportResult WorkbookFile::Finish() {
    if (workbook_ && ok()) {
        const lxw_error error = workbook_close(workbook_);
        workbook_ = nullptr;
        // The two file-creation errors are reported as a failure to write the target, naming path_
        // rather than the temporary name.
        if (error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE)
            Fail(kExportErrCannotWrite, QStringLiteral("无法写入文件“%1”：%2")
                                            .arg(path_, QString::fromUtf8(lxw_strerror(error))));
        else
            Check(error, QStringLiteral("保存文件"));
    }
    if (ok()) {
        // Permissions are set before the rename, so the target never appears with the temporary
        // file's private mode.
        GivePermissions(tempPath_, permissionsOf_);
        const QByteArray from = QFile::encodeName(tempPath_), to = QFile::encodeName(path_);
        // On POSIX, std::rename replaces an existing target in one step, so readers see either the
        // old file or the new one.
        if (std::rename(from.constData(), to.constData()) != 0) {
            // errno is copied at once, before building the message can change it.
            const int error = errno;
            Fail(kExportErrCannotWrite,
                 QStringLiteral("无法写入文件“%1”：%2")
                     .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
        } else {
            // Cleared so that Discard does not delete a name that no longer holds this workbook.
            tempPath_.clear();
        }
    }
    Discard();
    if (!ok()) return failure_;
    ExportResult done;
    done.path = path_;
    return done;
}

}  // namespace zelvarin
