#pragma once

#include "core/export/export_result.h"

#include <QString>

#include <xlsxwriter.h>

namespace zelvarin {

// A workbook being written with libxlsxwriter. It is built under a temporary name beside the
// target and renamed into place by Finish, so the target is either the complete workbook or
// untouched; an unfinished or failed workbook leaves no file behind. The first failure of
// any step is kept and returned by Finish; later steps do nothing.
class WorkbookFile {
  public:
    explicit WorkbookFile(const QString& path);
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile&) = delete;
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    bool ok() const { return failure_.status == ExportResult::Status::Done; }
    // Null after a failure.
    lxw_worksheet* AddSheet(const QString& name);
    lxw_format* AddFormat();

    // Cell writers: text always as a text cell (a leading "=" stays text), number as a number,
    // an empty cell with its format. Row and column count from 0.
    void WriteText(lxw_worksheet* sheet, int row, int column, const QString& text,
                   lxw_format* format);
    void WriteNumber(lxw_worksheet* sheet, int row, int column, double value, lxw_format* format);
    void WriteBlank(lxw_worksheet* sheet, int row, int column, lxw_format* format);
    // Records a libxlsxwriter result; what names the step for the message.
    void Check(lxw_error error, const QString& what);

    // The finished file takes the permissions of `like` (the filing database it shows)
    // instead of the usual ones under the umask; until then it is private (0600).
    void UsePermissionsOf(const QString& like) { permissionsOf_ = like; }

    // Writes the file and moves it into place; path of the result names the target.
    ExportResult Finish();

  private:
    void Fail(int number, const QString& description);
    void Discard();

    QString path_;
    QString tempPath_;
    QString permissionsOf_;
    lxw_workbook* workbook_ = nullptr;
    ExportResult failure_;
};

}  // namespace zelvarin
