/*
 * Reports presses, moves and releases on the strip as signals with y in twips, and colours the
 * strip through its palette to show a drag.
 */
#include "gui/widgets/splitter_strip.h"

#include "core/layout/twips.h"

#include <QMouseEvent>
#include <QtMath>

namespace zelvarin {

namespace {
int YTwips(const QMouseEvent* event) {
    // Fractional pixels are floored first, so points within one pixel share a twips value.
    return PixelsToTwips(qFloor(event->position().y()));
}
}  // namespace

SplitterStrip::SplitterStrip(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeVerCursor);
    setAutoFillBackground(true);
    // Sets the resting button colour, so the strip starts undragged.
    setDragColour(false);
}

void SplitterStrip::setDragColour(bool dragging) {
    dragColour_ = dragging;
    QPalette p = palette();
    p.setColor(QPalette::Window, dragging ? p.color(QPalette::Active, QPalette::Highlight)
                                          : p.color(QPalette::Active, QPalette::Button));
    setPalette(p);
}

void SplitterStrip::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button(), YTwips(event));
}

void SplitterStrip::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->buttons(), YTwips(event));
}

void SplitterStrip::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(event->button(), YTwips(event));
}

}  // namespace zelvarin
