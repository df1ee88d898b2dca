/*
 * Parses a worksheet part's sheetData into a SheetGrid, turning each cell's XML into the text
 * shown for it. ParseWorksheet walks the row and c elements, tracking the current row and the
 * column that a cell without a reference takes. ReadCell gathers a cell's type, style index, <v>
 * and inline string. CellText turns these into text by type, using the shared strings, the cell
 * formats and the 1904 flag from SheetContext. A bad reference, row number or shared-string index
 * ends the parse with a damaged-workbook error.
 */
#include "core/import/xlsx_sheet.h"

#include "core/import/bounded_xml.h"
#include "core/import/xlsx_parts.h"

#include <QDate>
#include <QTime>

namespace zelvarin {

namespace {

BookStatus Damaged(const QString& part, const QString& why) {
    return BookStatus::Error(kBookErrDamaged,
                             QStringLiteral("工作簿已损坏：“%1”%2").arg(part, why));
}

// A cell of type "d" holds an ISO 8601 date and time; shown like a serial date.
QString IsoDateText(const QString& value) {
    // Only the first 10 characters are parsed as the date; a value that is not a valid date is
    // shown as it stands.
    const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
    if (!date.isValid()) return value;
    QString text = date.toString(u"yyyy-MM-dd");
    if (value.size() > 10 && value[10] == u'T') {
        // Only the 8 characters after the T are parsed, so fractions and zones are ignored. A time
        // without seconds fails to parse and leaves the date alone. A midnight time also shows
        // just the date.
        const QTime time = QTime::fromString(value.mid(11, 8), u"HH:mm:ss");
        if (time.isValid() && time != QTime(0, 0)) text += u' ' + time.toString(u"HH:mm:ss");
    }
    return text;
}

struct RawCell {
    QString type;
    int format = 0;
    QString value;    // <v>
    QString inline_;  // <is>
};

// An empty value gives empty text for every type except inlineStr, whose text is held in inline_.
BookStatus CellText(const RawCell& cell, const QString& part, const SheetContext& context,
                    QString* text) {
    if (cell.value.isEmpty() && cell.type != u"inlineStr") {
        text->clear();  // a cell with a type but no value, as some writers leave them
    } else if (cell.type == u"s") {
        bool ok = false;
        // The index must be a whole number inside the list. For example, with 3 shared strings,
        // "2" is the last one, while "3" or "-1" is damage.
        const qint64 index = cell.value.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= context.sharedStrings.size())
            return Damaged(part, QStringLiteral("引用的共享字符串“%1”不存在（共 %2 个）")
                                     .arg(cell.value.left(20))
                                     .arg(context.sharedStrings.size()));
        *text = context.sharedStrings[index];
    } else if (cell.type == u"inlineStr") {
        *text = cell.inline_;
    } else if (cell.type == u"str") {
        *text = DecodeXmlEscapes(cell.value);
    } else if (cell.type == u"b") {
        // Only 1 and 0 become boolean text; any other value is shown as it is.
        const QString v = cell.value.trimmed();
        *text = v == u"1" ? BoolText(true) : v == u"0" ? BoolText(false) : v;
    } else if (cell.type == u"d") {
        *text = IsoDateText(cell.value.trimmed());
    } else if (cell.type == u"e") {
        *text = cell.value;
    } else {
        // Type "n", a missing type and any unknown type all end up here.
        bool ok = false;
        const double number = cell.value.trimmed().toDouble(&ok);
        // A value that is not a number is shown as it stands, whatever the cell's format.
        if (!ok) {
            *text = cell.value;
            return {};
        }
        // An s index outside the format list, which includes every index when the package has no
        // styles part, is formatted as a plain number.
        const NumberFormatKind kind = cell.format >= 0 && cell.format < context.cellFormats.size()
                                          ? context.cellFormats[cell.format]
                                          : NumberFormatKind::Number;
        std::optional<QString> date;
        // If SerialDateText gives no text, the value is shown as a number.
        if (kind != NumberFormatKind::Number) date = SerialDateText(number, context.date1904, kind);
        *text = date ? *date : NumberText(number);
    }
    return {};
}

// Reads one <c>, on whose start element the reader sits, and stores its text.
BookStatus ReadCell(BoundedXml& reader, const QString& part, const SheetContext& context, int row,
                    int* nextColumn, SheetGrid* grid) {
    // A cell without r takes the current row and the next free column. A cell with r takes both
    // from it, and the next unreferenced cell goes just right of it. For example, r="C2" followed
    // by a bare <c> puts that cell in column index 3 of row index 1.
    int cellRow = row, column = *nextColumn;
    const QString reference = reader.Attribute(u"r");
    if (!reference.isEmpty() && !ParseCellReference(reference, &cellRow, &column))
        return Damaged(
            part, QStringLiteral("的单元格位置“%1”无效或超出工作表范围").arg(reference.left(20)));
    *nextColumn = column + 1;

    RawCell cell;
    cell.type = reader.Attribute(u"t");
    bool ok = false;
    // A missing or non-numeric s means format 0.
    cell.format = reader.Attribute(u"s").toInt(&ok);
    if (!ok) cell.format = 0;
    // Only <v> and <is> directly under this <c> are read; <f> and any other children are passed
    // over until the cell's end element.
    const int depth = reader.Depth();
    while (reader.Next()) {
        if (reader.IsStart() && reader.Depth() == depth + 1) {
            if (reader.Name() == u"v")
                cell.value = reader.ReadText(kMaxRawCellChars);
            else if (reader.Name() == u"is")
                cell.inline_ = ReadStringItem(reader);
        } else if (reader.IsEnd() && reader.Depth() == depth) {
            break;
        }
    }
    // A reader error is reported before any conversion of the partial cell.
    if (!reader.status()) return reader.status();
    QString text;
    if (BookStatus s = CellText(cell, part, context, &text); !s) return s;
    return grid->Set(cellRow, column, text);
}

}  // namespace

// A reference is letters in any case, then digits, and nothing else. Each bound is checked after
// every character, so very long input cannot overflow. For example, "AA10" gives column 26*1+1 =
// 27 and row 10, stored as column 26 and row 9.
bool ParseCellReference(QStringView reference, int* row, int* column) {
    qsizetype i = 0;
    qint64 c = 0, r = 0;
    for (; i < reference.size(); ++i) {
        const char16_t ch = reference[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z') break;
        c = c * 26 + (ch - u'A' + 1);
        if (c > kMaxSheetColumns) return false;
    }
    if (i == 0) return false;
    const qsizetype digitsFrom = i;
    for (; i < reference.size(); ++i) {
        const char16_t ch = reference[i].unicode();
        if (ch < u'0' || ch > u'9') return false;
        r = r * 10 + (ch - u'0');
        if (r > kMaxSheetRows) return false;
    }
    // A reference with no digits, or with row number 0, fails.
    if (i == digitsFrom || r == 0) return false;
    *row = int(r - 1);
    *column = int(c - 1);
    return true;
}

BookStatus ParseWorksheet(const QByteArray& xml, const QString& part, const SheetContext& context,
                          SheetGrid* grid) {
    BoundedXml reader(xml, part);
    int sheetDataDepth = 0;
    // row is -1 until the first row element; cells before any row go to row 0.
    int row = -1, nextColumn = 0;
    while (reader.Next()) {
        if (reader.IsEnd()) {
            // Closing sheetData clears the depth, so later c and row elements are not read as
            // cells.
            if (reader.Depth() == sheetDataDepth) sheetDataDepth = 0;
            continue;
        }
        if (!reader.IsStart()) continue;
        if (reader.Name() == u"sheetData" && !sheetDataDepth) {
            sheetDataDepth = reader.Depth();
        } else if (sheetDataDepth && reader.Name() == u"row") {
            const QString number = reader.Attribute(u"r");
            bool ok = true;
            // A row without r follows the previous one. row holds that row's 0-based index, so +2
            // gives the next 1-based number; the first unnumbered row gets -1 + 2 = 1.
            const qint64 n = number.isEmpty() ? row + 2 : number.trimmed().toLongLong(&ok);
            if (!ok || n < 1 || n > kMaxSheetRows)
                return Damaged(part,
                               QStringLiteral("的行号“%1”无效或超出工作表范围")
                                   .arg(number.isEmpty() ? QString::number(n) : number.left(20)));
            row = int(n - 1);
            // Each row restarts the column count for cells without a reference.
            nextColumn = 0;
        } else if (sheetDataDepth && reader.Name() == u"c") {
            if (BookStatus s =
                    ReadCell(reader, part, context, row < 0 ? 0 : row, &nextColumn, grid);
                !s)
                return s;
        }
    }
    return reader.status();
}

}  // namespace zelvarin
