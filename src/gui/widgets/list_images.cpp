/*
 * Draws the lists' images and the program icon in code with QPainter rather than loading them.
 * Each Paint function draws in a 16-unit square; Render scales that drawing onto a transparent
 * pixmap of the wanted size, and MakeIcon gathers one pixmap per size into a QIcon. Monitor and
 * Badge are pieces shared by several images. ListImage and ConflictImage draw their icons once and
 * keep them, while ProgramIcon draws afresh on every call.
 */
#include "gui/widgets/list_images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace zelvarin {

namespace {

using Painter = std::function<void(QPainter&)>;

// Every image is drawn on a 16-unit square and scaled, so the large sizes stay sharp.
QPixmap Render(const Painter& paint, int size) {
    QPixmap pixmap(size, size);
    // A transparent fill, so everything outside the drawn shapes shows the list's background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A 32-pixel pixmap gets factor 2, so the point (8, 8) lands on pixel (16, 16).
    p.scale(size / 16.0, size / 16.0);
    paint(p);
    return pixmap;
}

// QIcon picks among the pixmaps by size, so each size in `sizes` is drawn at that size rather than
// scaled from another.
QIcon MakeIcon(const Painter& paint, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) icon.addPixmap(Render(paint, size));
    return icon;
}

// A flat-panel monitor; the screen colours say whether the host is alive.
void Monitor(QPainter& p, QColor frame, QColor screenTop, QColor screenBottom) {
    // The stand is drawn before the frame: its top (y 11) lies under the frame's bottom edge (y
    // 11.5), so the frame covers the join.
    p.setPen(Qt::NoPen);
    p.setBrush(frame.darker(115));
    p.drawRect(QRectF(6.5, 11, 3, 2));
    p.drawRoundedRect(QRectF(4, 12.6, 8, 1.8), 0.8, 0.8);
    p.setBrush(frame);
    // The frame spans 1 to 15 across and 1.5 to 11.5 down; the screen below is inset 1.2 units
    // inside it.
    p.drawRoundedRect(QRectF(1, 1.5, 14, 10), 1.4, 1.4);
    QLinearGradient screen(0, 2.5, 0, 10.5);
    screen.setColorAt(0, screenTop);
    screen.setColorAt(1, screenBottom);
    p.setBrush(screen);
    p.drawRect(QRectF(2.2, 2.7, 11.6, 7.6));
}

// The badge's centre (12, 11.5) and radius 3.3 reach 15.3 and 14.8, just inside the square; the
// white ring sets it apart from what lies under it.
void Badge(QPainter& p, QColor fill) {
    p.setPen(QPen(Qt::white, 1.0));
    p.setBrush(fill);
    p.drawEllipse(QPointF(12, 11.5), 3.3, 3.3);
}

void PaintAnswering(QPainter& p) {
    Monitor(p, QColor(0x35, 0x4a, 0x5f), QColor(0x8f, 0xd3, 0xff), QColor(0x2f, 0x86, 0xd6));
    Badge(p, QColor(0x2e, 0xa6, 0x3c));
    p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A white tick inside the green badge.
    p.drawPolyline(QPolygonF({QPointF(10.5, 11.6), QPointF(11.6, 12.7), QPointF(13.6, 10.4)}));
}

void PaintSilent(QPainter& p) {
    Monitor(p, QColor(0x7a, 0x80, 0x86), QColor(0xc4, 0xc9, 0xce), QColor(0x97, 0x9e, 0xa5));
    Badge(p, QColor(0xd2, 0x3a, 0x30));
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    // A white dash across the red badge.
    p.drawLine(QPointF(10.4, 11.5), QPointF(13.6, 11.5));
}

void PaintFiled(QPainter& p) {
    // A folder holding a record card.
    p.setPen(QPen(QColor(0xa8, 0x7a, 0x12), 0.8));
    p.setBrush(QColor(0xe9, 0xb8, 0x3c));
    // The folder's back with its tab: the top edge steps from y 3 down to y 4.5 at x 6 to 7.3.
    QPainterPath back;
    back.moveTo(1, 3);
    back.lineTo(6, 3);
    back.lineTo(7.3, 4.5);
    back.lineTo(15, 4.5);
    back.lineTo(15, 14);
    back.lineTo(1, 14);
    back.closeSubpath();
    p.drawPath(back);
    p.setPen(QPen(QColor(0x8a, 0x96, 0xa3), 0.7));
    p.setBrush(Qt::white);
    // The card goes over the back but under the front, which is drawn last.
    p.drawRect(QRectF(3.2, 2.2, 9.6, 8.5));
    p.setPen(QPen(QColor(0x2f, 0x6f, 0xc0), 0.9));
    for (double y : {4.4, 6.2, 8.0}) p.drawLine(QPointF(4.8, y), QPointF(11.2, y));
    QLinearGradient front(0, 7, 0, 14);
    front.setColorAt(0, QColor(0xff, 0xd8, 0x6a));
    front.setColorAt(1, QColor(0xf0, 0xb0, 0x2a));
    p.setPen(QPen(QColor(0xa8, 0x7a, 0x12), 0.8));
    p.setBrush(front);
    // Covers the card from y 7.2 down, so only its top with the three lines shows, as if standing
    // in the folder.
    p.drawRect(QRectF(1, 7.2, 14, 6.8));
}

void PaintFinding(QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(8, 1.2);
    triangle.lineTo(15.2, 14.3);
    triangle.lineTo(0.8, 14.3);
    triangle.closeSubpath();
    QLinearGradient fill(0, 1, 0, 14);
    fill.setColorAt(0, QColor(0xff, 0xe0, 0x4a));
    fill.setColorAt(1, QColor(0xf5, 0xa6, 0x00));
    p.setPen(QPen(QColor(0xb3, 0x6b, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x22, 0x00));
    // A bar and a dot form an exclamation mark inside the triangle.
    p.drawRoundedRect(QRectF(7.1, 5, 1.8, 5.4), 0.8, 0.8);
    p.drawEllipse(QPointF(8, 12.2), 1.0, 1.0);
}

void PaintConflict(QPainter& p) {
    // Two screens, one behind the other, under a red badge: two machines, one address.
    Monitor(p, QColor(0x7a, 0x80, 0x86), QColor(0xc4, 0xc9, 0xce), QColor(0x97, 0x9e, 0xa5));
    // save() and restore() keep the shift and shrink off the badge drawn afterwards.
    p.save();
    // Each point of the second monitor maps to 0.75·x − 2.2 and 0.75·y + 1.6: its frame spans
    // −1.45 to 9.05 across, so its left part is cut off at the edge.
    p.translate(-2.2, 1.6);
    p.scale(0.75, 0.75);
    Monitor(p, QColor(0x35, 0x4a, 0x5f), QColor(0x8f, 0xd3, 0xff), QColor(0x2f, 0x86, 0xd6));
    p.restore();
    Badge(p, QColor(0xd2, 0x3a, 0x30));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // An exclamation mark in the badge, sized to fit its circle.
    p.drawRoundedRect(QRectF(11.45, 9.3, 1.1, 2.7), 0.5, 0.5);
    p.drawEllipse(QPointF(12, 13.1), 0.6, 0.6);
}

void PaintProgram(QPainter& p) {
    // A round scope over a small network: the lens finds the hosts.
    QLinearGradient back(0, 0, 0, 16);
    back.setColorAt(0, QColor(0x2b, 0x8a, 0xd8));
    back.setColorAt(1, QColor(0x14, 0x4f, 0x92));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(QPen(QColor(0xbf, 0xe3, 0xff), 0.9));
    // Three lines from the centre to the nodes drawn below, which cover the lines' ends.
    p.drawLine(QPointF(3.5, 12.5), QPointF(8, 8));
    p.drawLine(QPointF(12.5, 12.5), QPointF(8, 8));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xbf, 0xe3, 0xff));
    for (QPointF c : {QPointF(3.5, 12.5), QPointF(12.5, 12.5), QPointF(8, 3.5)})
        p.drawEllipse(c, 1.5, 1.5);
    p.setPen(QPen(Qt::white, 1.4));
    // Alpha 60 of 255 lets the network show faintly through the lens.
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(8, 8), 3.4, 3.4);
    p.setPen(QPen(QColor(0x7c, 0xf2, 0x7c), 1.0));
    p.setBrush(QColor(0x7c, 0xf2, 0x7c));
    p.drawEllipse(QPointF(8, 8), 1.0, 1.0);
}

}  // namespace

QIcon ListImage(int index) {
    // Indexes are 1-based, as ListImageIndex numbers them; 0 and anything above 4 give a null
    // icon.
    if (index < 1 || index > 4) return QIcon();
    // Drawn once: the filing list asks for an image per row.
    static const QIcon icons[] = {MakeIcon(PaintAnswering, {16, 32}),
                                  MakeIcon(PaintSilent, {16, 32}), MakeIcon(PaintFiled, {16, 32}),
                                  MakeIcon(PaintFinding, {16, 32})};
    // Index 1 reads icons[0], so the enum values map straight onto the array.
    return icons[index - 1];
}

QIcon ConflictImage() {
    static const QIcon icon = MakeIcon(PaintConflict, {16, 32});
    return icon;
}

QIcon ProgramIcon() {
    // Not kept in a static, so every call renders all seven sizes again.
    return MakeIcon(PaintProgram, {16, 24, 32, 48, 64, 128, 256});
}

}  // namespace zelvarin
