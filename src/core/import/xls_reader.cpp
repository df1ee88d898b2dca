/*
 * Reads compound-file workbooks through FreeXL in two passes. First, after the file's own declared
 * sizes pass, an info-only open lists the sheet names. A full open of the chosen sheet follows
 * only once FreeXL's dimensions of every sheet add up within bounds. FreexlHandle owns each
 * handle, and cell texts go through a SheetGrid, which pads and limits the sheet.
 */
#include "core/import/xls_reader.h"

#include "core/import/cell_text.h"
#include "core/import/sheet_grid.h"
#include "core/import/xls_declared_cells.h"

#include <QFile>

#include <freexl.h>

namespace zelvarin {

namespace {

// Closes its FreeXL handle on destruction, and copying is deleted so a handle is never closed
// twice. out() lends the handle's address to an open call to fill.
class FreexlHandle {
  public:
    FreexlHandle() = default;
    ~FreexlHandle() {
        if (handle_) freexl_close(handle_);
    }
    FreexlHandle(const FreexlHandle&) = delete;
    FreexlHandle& operator=(const FreexlHandle&) = delete;
    const void** out() { return &handle_; }
    const void* get() const { return handle_; }

  private:
    const void* handle_ = nullptr;
};

// FreeXL codes map onto four workbook numbers. Any code not listed is reported as damage, with its
// FreeXL number in the message.
BookStatus FreexlFailure(int code, const QString& path) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return BookStatus::Error(kBookErrCannotOpen, QStringLiteral("无法打开“%1”").arg(path));
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return BookStatus::Error(kBookErrNotAWorkbook,
                                     QStringLiteral("“%1”不是 Excel 工作簿").arg(path));
        case FREEXL_INSUFFICIENT_MEMORY:
            return BookStatus::Error(kBookErrTooLarge,
                                     QStringLiteral("工作簿“%1”太大，内存不足").arg(path));
        default:
            return BookStatus::Error(
                kBookErrDamaged,
                QStringLiteral("工作簿已损坏：“%1”（FreeXL 错误 %2）").arg(path).arg(code));
    }
}

// FreeXL allocates every cell that each sheet declares as soon as it opens a workbook, even
// for names only: the declared sizes are read from the file's own records first.
BookStatus CheckDeclaredSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BookStatus::Error(kBookErrCannotOpen,
                                 QStringLiteral("无法打开“%1”：%2").arg(path, file.errorString()));
    // Mapped, not read: only the records looked at take memory.
    const uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    const QByteArray read = mapped ? QByteArray() : file.readAll();
    const QByteArrayView bytes =
        mapped ? QByteArrayView(mapped, file.size()) : QByteArrayView(read);
    const XlsDeclaredSize size = ReadXlsDeclaredSize(bytes, path);
    if (!size.status) return size.status;
    // More than 10,000 sheets, or more than 10,000,000 declared cells, is refused before FreeXL is
    // involved.
    if (size.sheets > kMaxWorkbookSheets)
        return BookStatus::Error(
            kBookErrTooLarge, QStringLiteral("工作簿“%1”有 %2 个工作表，超过 %3 个的上限，不予读取")
                                  .arg(path)
                                  .arg(size.sheets)
                                  .arg(kMaxWorkbookSheets));
    if (size.cells > kMaxBookCells)
        return BookStatus::Error(
            kBookErrTooLarge,
            QStringLiteral("工作簿太大：各工作表共声明 %1 个单元格，超过 %2 个，无法读取")
                .arg(size.cells)
                .arg(kMaxBookCells));
    return {};
}

// Opens for names and sizes only; fills the sheet names.
BookStatus OpenInfo(const QString& path, FreexlHandle* handle, QStringList* names) {
    if (BookStatus s = CheckDeclaredSize(path); !s) return s;
    if (int rc = freexl_open_info(QFile::encodeName(path).constData(), handle->out());
        rc != FREEXL_OK)
        return FreexlFailure(rc, path);
    unsigned int protection = 0, count = 0;
    freexl_get_info(handle->get(), FREEXL_BIFF_PASSWORD, &protection);
    if (protection == FREEXL_BIFF_OBFUSCATED)
        return BookStatus::Error(kBookErrEncrypted,
                                 QStringLiteral("工作簿“%1”有密码保护，无法读取").arg(path));
    if (int rc = freexl_get_info(handle->get(), FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK)
        return FreexlFailure(rc, path);
    // Sheet indexes go to FreeXL as unsigned short, so at most 65,536 names are listed. A null
    // name is kept as empty text.
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (int rc = freexl_get_worksheet_name(handle->get(), (unsigned short)i, &name);
            rc != FREEXL_OK)
            return FreexlFailure(rc, path);
        names->append(QString::fromUtf8(name ? name : ""));
    }
    return {};
}

// A sheet that FreeXL cannot select or measure counts as 0 cells rather than failing the read.
qint64 DeclaredCells(const void* handle, unsigned short sheet) {
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, sheet) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return 0;
    return qint64(rows) * columns;
}

// FreeXL hands text, date and time cells over as UTF-8 text, and a null pointer gives "". Any
// other type gives empty text, which SheetGrid does not store.
QString CellText(const FreeXL_CellValue& cell) {
    switch (cell.type) {
        case FREEXL_CELL_INT:
            return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return NumberText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_TIME:
            return QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
        case FREEXL_CELL_DATETIME: {
            // Shown like the .xlsx reader: a date and time at midnight is a date.
            QString text = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
            if (text.endsWith(u" 00:00:00")) text.chop(9);
            return text;
        }
        default:
            return {};
    }
}

}  // namespace

WorkbookResult ListXlsSheets(const QString& path) {
    WorkbookResult result;
    FreexlHandle handle;
    result.status = OpenInfo(path, &handle, &result.sheetNames);
    // OpenInfo can fail after appending some names, so they are cleared and a failure never
    // carries a partial list.
    if (!result.status) result.sheetNames.clear();
    return result;
}

SheetResult ReadXlsSheet(const QString& path, const QString& sheetName) {
    SheetResult result;
    int index = -1;
    {
        // The info-only handle lives in this block, so it is closed before the full open below.
        FreexlHandle info;
        QStringList names;
        if (result.status = OpenInfo(path, &info, &names); !result.status) return result;
        // indexOf takes the first sheet of that name, so when two names are equal only the first
        // can be read.
        index = int(names.indexOf(sheetName));
        if (index < 0) {
            result.status = BookStatus::Error(
                kBookErrNoSuchSheet, QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheetName));
            return result;
        }
        // Adds up FreeXL's dimensions for every sheet, not only the chosen one, because the full
        // open allocates them all.
        qint64 cells = 0;
        for (int i = 0; i < names.size(); ++i)
            cells += DeclaredCells(info.get(), (unsigned short)i);
        if (cells > kMaxBookCells) {
            result.status = BookStatus::Error(
                kBookErrTooLarge,
                QStringLiteral("工作簿太大：超过 %1 个单元格，无法读取").arg(kMaxBookCells));
            return result;
        }
    }

    FreexlHandle book;
    if (int rc = freexl_open(QFile::encodeName(path).constData(), book.out()); rc != FREEXL_OK) {
        result.status = FreexlFailure(rc, path);
        return result;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    // rc keeps the code of whichever call failed, the select or the dimensions, for the message.
    if (int rc = freexl_select_active_worksheet(book.get(), (unsigned short)index);
        rc != FREEXL_OK ||
        (rc = freexl_worksheet_dimensions(book.get(), &rows, &columns)) != FREEXL_OK) {
        result.status = FreexlFailure(rc, path);
        return result;
    }
    SheetGrid grid;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            // A cell that FreeXL cannot return is skipped and reads as empty.
            if (freexl_get_cell_value(book.get(), r, c, &cell) != FREEXL_OK) continue;
            // The first refused cell ends the read with its status, whether it was out of range,
            // too long or past the cap.
            if (result.status = grid.Set(int(r), c, CellText(cell)); !result.status) return result;
        }
    }
    return grid.Build();
}

}  // namespace zelvarin
