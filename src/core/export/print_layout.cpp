/*
 * Lays out a report list for printing without touching a printer. The Layouter works in twips: it
 * converts measured text sizes from device units, and converts every rectangle back to device
 * units when it records an operation. prepare must run first and succeed, because it fills the
 * geometry and column widths that run reads. run then emits the title and the raised header row on
 * the first page, one outlined row after another, and a page number as each page closes; each
 * page's operations are appended in drawing order.
 */
#include "core/export/print_layout.h"

#include <cmath>

namespace zelvarin {

namespace {

constexpr double kTwipsPerInch = 1440;
const QString kEllipsis = QStringLiteral("...");

// Whole numbers are rounded with halves going to the even neighbour.
double RoundHalfEven(double v) {
    // Only an exact half is treated specially: 2.5 gives 2 and 3.5 gives 4, while 2.4 rounds
    // normally to 2.
    if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return std::round(v);
}

// Removes the last character, never half of a surrogate pair.
void ChopLastCharacter(QString& text) {
    const qsizetype n = text.size();
    text.chop(n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate() ? 2
                                                                                            : 1);
}

// Works in twips, as the geometry is defined, and hands out device units.
class Layouter {
  public:
    // Holds references to the list, page and measure, so they must outlive the Layouter, as they
    // do inside LayOutPrintList.
    Layouter(const PrintList& list, const PrintPageMetrics& page, const PrintTextMeasure& measure)
        : list_(list), page_(page), measure_(measure) {}

    std::optional<PrintFailure> prepare();
    PrintLayout run();

  private:
    QSizeF textSize(const QString& text, PrintFont font) const {
        const QSizeF s = measure_(text, font);
        // Device units become twips: a text 600 units wide at 600 dpi is 1440 twips.
        return {s.width() * kTwipsPerInch / page_.dpiX, s.height() * kTwipsPerInch / page_.dpiY};
    }
    QRectF deviceRect(double x1, double y1, double x2, double y2) const {
        return QRectF(QPointF(x1 * page_.dpiX / kTwipsPerInch, y1 * page_.dpiY / kTwipsPerInch),
                      QPointF(x2 * page_.dpiX / kTwipsPerInch, y2 * page_.dpiY / kTwipsPerInch));
    }
    // Operations always go to the newest page, so run adds a page before anything is drawn.
    std::vector<PrintOp>& ops() { return pages_.back().ops; }
    void text(double x, double y, const QSizeF& size, const QString& text, PrintFont font,
              const QRectF& cell = {}) {
        ops().push_back(
            PrintText{deviceRect(x, y, x + size.width(), y + size.height()), text, font, cell});
    }
    double textX(PrintAlign align, double x, double shift, double scaledWidth,
                 double textWidth) const;
    QString shortened(const QString& text, double room) const;
    void title();
    void headerRow();
    void row(const PrintRow& r, double rowTop);
    void pageNumber(int page);

    const PrintList& list_;
    const PrintPageMetrics& page_;
    const PrintTextMeasure& measure_;
    std::vector<double> widths_;  // each column's screen width in twips
    PrintGeometry g_;
    std::vector<PrintPage> pages_;
};

std::optional<PrintFailure> Layouter::prepare() {
    // A zero or negative size or resolution, for the page or the screen, fails here before any
    // division by it.
    if (!(page_.width > 0 && page_.height > 0 && page_.dpiX > 0 && page_.dpiY > 0 &&
          list_.screenDpiX > 0 && list_.screenDpiY > 0))
        return MakePrintFailure(kPrintErrBadPage);
    // This is one screen pixel in whole twips: at 96 dpi, 1440/96 = 15.
    g_.pixelX = int(RoundHalfEven(kTwipsPerInch / list_.screenDpiX));
    g_.pixelY = int(RoundHalfEven(kTwipsPerInch / list_.screenDpiY));
    for (const PrintColumn& c : list_.columns) {
        // A 100-pixel column at 15 twips per pixel is 1500 twips.
        widths_.push_back(RoundHalfEven(c.width * g_.pixelX));
        g_.total += widths_.back();
    }
    // The table is scaled by the page width over TOTAL: without a width there is no table.
    if (!(g_.total > 0)) return MakePrintFailure(kPrintErrNoColumns);
    g_.pageWidth = page_.width * kTwipsPerInch / page_.dpiX;
    g_.pageHeight = page_.height * kTwipsPerInch / page_.dpiY;
    // The left edge sits 2.5% of the page width in: an 11520-twip page gives round(288) = 288,
    // while the table itself spans 90% of the width.
    g_.left = RoundHalfEven((g_.pageWidth - g_.pageWidth * 0.95) / 2);
    g_.scale = g_.pageWidth * 0.9 / g_.total;
    // At 15 twips per pixel a row is 255 twips high, the text padding is 75 and the icon is 240.
    g_.rowHeight = RoundHalfEven(g_.pixelY * 17.0);
    g_.pad = g_.pixelX * 5.0;
    g_.iconWidth = g_.pixelX * 16.0;
    g_.iconHeight = g_.pixelY * 16.0;
    // The page number's line lies four rows above the page bottom.
    g_.foot = g_.pageHeight - g_.rowHeight * 4;
    return std::nullopt;
}

double Layouter::textX(PrintAlign align, double x, double shift, double scaledWidth,
                       double textWidth) const {
    switch (align) {
        case PrintAlign::Right:
            // Right-aligned text ends one pad, plus the shift, before the cell's right edge;
            // centred text ignores the pad.
            return x + (scaledWidth - shift - textWidth) - g_.pad;
        case PrintAlign::Center:
            return x + shift + (scaledWidth - textWidth) / 2;
        case PrintAlign::Left:
            break;
    }
    return x + shift + g_.pad;
}

// Drops characters from the end until the text with "..." is narrower than `room`; a text
// that loses every character is "...".
QString Layouter::shortened(const QString& text, double room) const {
    QString kept = text;
    QString shown = text;
    // The width is remeasured after every dropped character. A text that already fits, or an empty
    // text, is returned unchanged. The result can still be wider than room when "..." alone does
    // not fit.
    while (!kept.isEmpty() && !(textSize(shown, PrintFont::Normal).width() < room)) {
        ChopLastCharacter(kept);
        shown = kept + kEllipsis;
    }
    return shown;
}

void Layouter::title() {
    // The title's line ends where its text height does; the header row starts twice as low.
    const QSizeF size = textSize(list_.title, PrintFont::Title);
    // The title is centred on the page width, not on the table, at the very top of the page.
    text(g_.pageWidth / 2 - size.width() / 2, 0, size, list_.title, PrintFont::Title);
    // Without a title this is never set, and the header row starts at 0.
    g_.top = RoundHalfEven(2 * size.height());
}

void Layouter::headerRow() {
    const double top = g_.top, bottom = g_.top + g_.rowHeight;
    const double px = g_.pixelX, py = g_.pixelY;
    double x = g_.left;
    for (std::size_t c = 0; c < list_.columns.size(); ++c) {
        const double scaled = widths_[c] * g_.scale;
        // Each right edge adds the rounded scaled width to x, so cells abut without gaps; the text
        // position uses the unrounded width.
        const double right = x + RoundHalfEven(scaled);
        // Four overlapping fills give the raised look. The first is shadow over the whole cell,
        // the second is light over all but the right pixel, and the third is shadow from one pixel
        // in at the top and left. The last is the face inset by one pixel on every side.
        ops().push_back(PrintFill{deviceRect(x, top, right, bottom), kPrintHeaderShadow});
        ops().push_back(PrintFill{deviceRect(x, top, right - px, bottom), kPrintHeaderLight});
        ops().push_back(PrintFill{deviceRect(x + px, top + py, right, bottom), kPrintHeaderShadow});
        ops().push_back(
            PrintFill{deviceRect(x + px, top + py, right - px, bottom - py), kPrintHeaderFace});
        const QString& header = list_.columns[c].header;
        const QSizeF size = textSize(header, PrintFont::Bold);
        text(textX(list_.columns[c].align, x, 0, scaled, size.width()),
             top + (g_.rowHeight - size.height()) / 2 + py, size, header, PrintFont::Bold,
             deviceRect(x, top, right, bottom));
        x = right;
    }
}

void Layouter::row(const PrintRow& r, double rowTop) {
    const double rowBottom = rowTop + g_.rowHeight;
    double x = g_.left;
    for (std::size_t c = 0; c < list_.columns.size(); ++c) {
        // A missing text prints as an empty cell, and texts beyond the last column are not
        // printed.
        const QString full = c < std::size_t(r.texts.size()) ? r.texts[qsizetype(c)] : QString();
        double shift = 0;
        if (c == 0 && r.icon) {
            // Always 16 by 16 screen pixels; the next cell's outline is drawn over it.
            const double ix = x + g_.pixelX, iy = rowTop + g_.pixelY / 2.0;
            ops().push_back(
                PrintIcon{deviceRect(ix, iy, ix + g_.iconWidth, iy + g_.iconHeight), *r.icon});
            // The text and its room move right by the icon's 16 pixels, which is 240 twips at 96
            // dpi.
            shift = g_.pixelX * 16.0;
        }
        const double scaled = widths_[c] * g_.scale;
        const double cellWidth = RoundHalfEven(scaled);
        const QString shown = shortened(full, cellWidth - g_.pad - shift);
        const double right = x + cellWidth;
        const QRectF cell = deviceRect(x, rowTop, right, rowBottom);
        // The outline is recorded before the text, so the text is drawn over it.
        ops().push_back(PrintOutline{cell, kPrintRowOutline});
        const QSizeF size = textSize(shown, PrintFont::Normal);
        text(textX(list_.columns[c].align, x, shift, scaled, size.width()),
             rowTop + (g_.rowHeight - size.height()) / 2 + g_.pixelY, size, shown,
             PrintFont::Normal, cell);
        x = right;
    }
}

void Layouter::pageNumber(int page) {
    const QString number = PrintPageNumberText(page);
    const QSizeF size = textSize(number, PrintFont::Normal);
    text(g_.pageWidth / 2 - size.width() / 2, g_.foot, size, number, PrintFont::Normal);
}

PrintLayout Layouter::run() {
    pages_.emplace_back();
    if (!list_.title.isEmpty()) title();
    headerRow();
    int page = 0;
    double rowTop = g_.top;
    double rowBottom = g_.top + g_.rowHeight;
    for (const PrintRow& r : list_.rows) {
        // A row starts a new page when the one above ends less than five rows above the
        // bottom, so no row reaches down to the page number.
        if (g_.pageHeight - g_.rowHeight * 5 < rowBottom) {
            // The number is written on the page being closed before the next page is added. Later
            // pages get no header row, and their rows start at TOP.
            pageNumber(++page);
            pages_.emplace_back();
            rowTop = g_.top;
        } else {
            rowTop += g_.rowHeight;
        }
        rowBottom = rowTop + g_.rowHeight;
        row(r, rowTop);
    }
    // The last page gets its number here, including the single page of a list with no rows.
    pageNumber(page + 1);
    return {g_, std::move(pages_)};
}

}  // namespace

QString PrintPageNumberText(int page) {
    return QStringLiteral("第") + QString::number(page) + QStringLiteral("页");
}

PrintLayoutResult LayOutPrintList(const PrintList& list, const PrintPageMetrics& page,
                                  const PrintTextMeasure& measure) {
    Layouter layouter(list, page, measure);
    PrintLayoutResult result;
    result.failure = layouter.prepare();
    // On failure run is skipped, and the layout has no pages.
    if (result.ok()) result.layout = layouter.run();
    return result;
}

}  // namespace zelvarin
