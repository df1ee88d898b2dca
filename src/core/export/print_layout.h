#pragma once

// The printed form of a report-style list: a title, a raised header row on the first page,
// outlined rows with their icons, texts shortened with "..." to fit their cells, page breaks
// and a page number at the foot of every page. Laid out without a printer, as drawing
// operations in the device units of the page, so that any QPainter can execute them.

#include "core/export/print_failure.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace zelvarin {

enum class PrintAlign { Left, Right, Center };

struct PrintColumn {
    QString header;
    double width = 0;  // as shown on screen, in screen pixels
    PrintAlign align = PrintAlign::Left;
};

struct PrintRow {
    QStringList texts;        // per column in display order, the first is the row's own text
    std::optional<int> icon;  // the row's small image, painted in the first column
};

struct PrintList {
    QString title;  // empty: no title
    std::vector<PrintColumn> columns;
    std::vector<PrintRow> rows;
    // The screen the column widths were measured on.
    double screenDpiX = 96;
    double screenDpiY = 96;
};

// The printable area of a page, whose top left is the origin, and the device's resolution.
struct PrintPageMetrics {
    double width = 0;  // device units
    double height = 0;
    double dpiX = 0;  // device units per inch
    double dpiY = 0;
};

// Normal: the device's current font; Bold: the header row; Title: 12 pt, underlined.
enum class PrintFont { Normal, Bold, Title };

// The width and height a text takes in a font, in device units.
using PrintTextMeasure = std::function<QSizeF(const QString& text, PrintFont font)>;

// The table's geometry, in twips (1/1440 inch) on the page.
struct PrintGeometry {
    double pageWidth = 0;   // PW
    double pageHeight = 0;  // PH
    int pixelX = 0;         // PX: one screen pixel
    int pixelY = 0;         // PY
    double total = 0;       // TOTAL: the columns' screen widths added up
    double scale = 0;       // SCALE: the table takes 90% of the page width
    double left = 0;        // LEFT
    double rowHeight = 0;   // ROWH: header row and every row
    double pad = 0;         // PAD: between a cell's edge and its text
    double iconWidth = 0;   // ICON
    double iconHeight = 0;
    double top = 0;   // TOP: where the header row (or, after page 1, the rows) start
    double foot = 0;  // FOOT: the page number's line
};

// Header cells are raised: light top and left edge, dark right and bottom edge.
inline const QColor kPrintHeaderShadow{160, 160, 160};
inline const QColor kPrintHeaderLight{245, 245, 245};
inline const QColor kPrintHeaderFace{240, 240, 240};
inline const QColor kPrintRowOutline{1, 0, 0};

struct PrintFill {
    QRectF rect;
    QColor color;
};
struct PrintOutline {
    QRectF rect;
    QColor color;
};
// A text drawn whole with its top left at rect's; rect's size is the text's measured size.
// `cell` is the row or header cell it belongs to (empty for the title and page numbers).
struct PrintText {
    QRectF rect;
    QString text;
    PrintFont font = PrintFont::Normal;
    QRectF cell;
};
// A row's small image, scaled to rect.
struct PrintIcon {
    QRectF rect;
    int icon = 0;
};
using PrintOp = std::variant<PrintFill, PrintOutline, PrintText, PrintIcon>;

// One page's operations, in drawing order (later ones cover earlier ones).
struct PrintPage {
    std::vector<PrintOp> ops;
};

struct PrintLayout {
    PrintGeometry geometry;
    std::vector<PrintPage> pages;  // at least one
};

struct PrintLayoutResult {
    std::optional<PrintFailure> failure;  // set: nothing may be printed
    PrintLayout layout;
    bool ok() const { return !failure; }
};

// Lays out every page. Fails, before anything is printed, on a list without a column width
// to scale to and on a page without size or resolution.
PrintLayoutResult LayOutPrintList(const PrintList& list, const PrintPageMetrics& page,
                                  const PrintTextMeasure& measure);

// "第N页".
QString PrintPageNumberText(int page);

}  // namespace zelvarin
