#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// One sheet as text: its column names (the first row up to its last non-empty cell) and its
// data rows (up to the last row holding any value), each exactly as wide as the header.
struct Sheet {
    QStringList header;
    QVector<QStringList> rows;
};

// Numbers of the workbook failures; the window shows them in its "运行错误" box.
enum WorkbookErrorNumber {
    kBookErrCannotOpen = 9301,    // missing or unreadable file
    kBookErrNotAWorkbook = 9302,  // neither an .xls nor an .xlsx workbook
    kBookErrDamaged = 9303,       // a workbook whose inside is broken or unsupported
    kBookErrTooLarge = 9304,      // a part or a sheet beyond the reader's limits
    kBookErrNoSuchSheet = 9305,   // no sheet of that name
    kBookErrEncrypted = 9306,     // protected by a password
};

// Success, or the failure's number and description.
class BookStatus {
  public:
    static BookStatus Error(int number, const QString& description) {
        BookStatus s;
        s.number_ = number;
        s.description_ = description;
        return s;
    }
    explicit operator bool() const { return number_ == 0; }
    bool ok() const { return number_ == 0; }
    int number() const { return number_; }
    const QString& description() const { return description_; }

  private:
    int number_ = 0;
    QString description_;
};

// The sheet names of a workbook, in the workbook's own order.
struct [[nodiscard]] WorkbookResult {
    BookStatus status;
    QStringList sheetNames;
    explicit operator bool() const { return status.ok(); }
};

struct [[nodiscard]] SheetResult {
    BookStatus status;
    Sheet sheet;
    explicit operator bool() const { return status.ok(); }
};

}  // namespace zelvarin
