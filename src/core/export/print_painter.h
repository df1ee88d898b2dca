#pragma once

// Executes a laid-out list on a QPainter, and prints a list onto any paged device
// (a QPrinter, or a QPdfWriter in tests).

#include "core/export/print_failure.h"
#include "core/export/print_layout.h"

#include <QFont>
#include <QImage>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace zelvarin {

struct PrintFonts {
    QFont normal;
    QFont bold;
    QFont title;
};

// The three fonts derived from the device's current font: bold for the header row,
// 12 pt and underlined for the title.
PrintFonts PrintFontsFrom(const QFont& current);

// Measures texts as `device` lays them out in `fonts`.
PrintTextMeasure FontMetricsMeasure(const PrintFonts& fonts, QPaintDevice* device);

// The printable area and resolution of a device.
PrintPageMetrics PageMetricsOf(const QPaintDevice& device);

// The picture of a row's small image, by its index; a null image paints nothing.
using PrintIconSource = std::function<QImage(int icon)>;

// Draws one laid-out page.
void PaintPrintPage(QPainter& painter, const PrintPage& page, const PrintFonts& fonts,
                    const PrintIconSource& icons);

// Lays the list out for the device and prints every page: starts the document, one device
// page per page of the layout, ends it (which hands it to the printer). Nothing reaches the
// device when the layout fails. nullopt on success.
std::optional<PrintFailure> PrintListOnDevice(QPagedPaintDevice* device, const PrintList& list,
                                              const PrintIconSource& icons,
                                              const QFont& current = QFont());

}  // namespace zelvarin
