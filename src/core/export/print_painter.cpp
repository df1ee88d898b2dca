/*
 * Executes a print layout with a QPainter, and supplies the fonts, text measurement and page
 * metrics the layout is computed from. PrintListOnDevice ties these together: the same three
 * fonts, derived from the current font, both measure the texts for the layout and draw them. It
 * lays out first, so a layout failure returns before the device is begun. It then paints each
 * page, starting a new page between pages.
 */
#include "core/export/print_painter.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

namespace zelvarin {

namespace {

const QFont& FontFor(const PrintFonts& fonts, PrintFont font) {
    switch (font) {
        case PrintFont::Bold:
            return fonts.bold;
        case PrintFont::Title:
            return fonts.title;
        case PrintFont::Normal:
            break;
    }
    return fonts.normal;
}

struct OpPainter {
    QPainter& painter;
    const PrintFonts& fonts;
    const PrintIconSource& icons;

    // Each operation kind has one overload, which std::visit in PaintPrintPage picks.
    void operator()(const PrintFill& op) const { painter.fillRect(op.rect, op.color); }
    void operator()(const PrintOutline& op) const {
        // One device dot wide, as a ruled line on paper is.
        painter.setPen(QPen(op.color, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(op.rect);
    }
    void operator()(const PrintText& op) const {
        painter.setPen(Qt::black);
        painter.setFont(FontFor(fonts, op.font));
        // Texts are never clipped: a header text wider than its cell runs over, as laid out.
        painter.drawText(
            op.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, op.text);
    }
    void operator()(const PrintIcon& op) const {
        // With no icon source, or a null image for the icon, that icon is left out and the rest of
        // the page still prints.
        if (!icons) return;
        const QImage image = icons(op.icon);
        if (!image.isNull()) painter.drawImage(op.rect, image);
    }
};

}  // namespace

PrintFonts PrintFontsFrom(const QFont& current) {
    // Bold and title start from the current font; the title keeps its family but is set to 12
    // points and underlined.
    PrintFonts fonts{current, current, current};
    fonts.bold.setBold(true);
    fonts.title.setPointSizeF(12);
    fonts.title.setUnderline(true);
    return fonts;
}

PrintTextMeasure FontMetricsMeasure(const PrintFonts& fonts, QPaintDevice* device) {
    // The metrics are built once for the device and captured in the returned function, so each
    // measurement is in the page's device units.
    return [normal = QFontMetricsF(fonts.normal, device), bold = QFontMetricsF(fonts.bold, device),
            title = QFontMetricsF(fonts.title, device)](const QString& text, PrintFont font) {
        const QFontMetricsF& m = font == PrintFont::Bold    ? bold
                                 : font == PrintFont::Title ? title
                                                            : normal;
        // The width is the horizontal advance and the height is the font's line height, whatever
        // the text.
        return QSizeF(m.horizontalAdvance(text), m.height());
    };
}

PrintPageMetrics PageMetricsOf(const QPaintDevice& device) {
    return {double(device.width()), double(device.height()), double(device.logicalDpiX()),
            double(device.logicalDpiY())};
}

void PaintPrintPage(QPainter& painter, const PrintPage& page, const PrintFonts& fonts,
                    const PrintIconSource& icons) {
    const OpPainter paint{painter, fonts, icons};
    for (const PrintOp& op : page.ops) std::visit(paint, op);
}

std::optional<PrintFailure> PrintListOnDevice(QPagedPaintDevice* device, const PrintList& list,
                                              const PrintIconSource& icons, const QFont& current) {
    const PrintFonts fonts = PrintFontsFrom(current);
    const PrintLayoutResult laid =
        LayOutPrintList(list, PageMetricsOf(*device), FontMetricsMeasure(fonts, device));
    if (!laid.ok()) return laid.failure;
    QPainter painter;
    // begin opens the first page, so only the pages after it call newPage.
    if (!painter.begin(device)) return MakePrintFailure(kPrintErrBeginFailed);
    for (std::size_t i = 0; i < laid.layout.pages.size(); ++i) {
        if (i > 0 && !device->newPage()) {
            // The painter is ended before returning, so the device is not left open.
            painter.end();
            return MakePrintFailure(kPrintErrNewPage);
        }
        PaintPrintPage(painter, laid.layout.pages[i], fonts, icons);
    }
    if (!painter.end()) return MakePrintFailure(kPrintErrEndFailed);
    return std::nullopt;
}

}  // namespace zelvarin
