/*
 * Shows its own rich-text tip for the scan-list row under the pointer. An event filter on the
 * list's viewport passes pointer moves to pointerAt, which tracks the current cell, builds the tip
 * and restarts a single-shot timer. The timer's timeout calls show. Leaving the viewport, moving
 * off the rows, or the viewport's destruction calls remove, which stops the timer and hides the
 * tip.
 */
#include "gui/desktop/scan_list_tooltip.h"

#include "core/lists/row_tip.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QToolTip>

namespace zelvarin {

ScanListTooltip::ScanListTooltip(QTreeWidget* scanList, QObject* parent)
    : QObject(parent), list_(scanList), viewport_(scanList->viewport()) {
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, &ScanListTooltip::show);
    // Tracking is turned on for both the list and its viewport, so MouseMove arrives with no
    // button held.
    scanList->setMouseTracking(true);
    scanList->viewport()->setMouseTracking(true);
    scanList->viewport()->installEventFilter(this);
    // The viewport goes with the list: no event of it is ours after that.
    connect(scanList->viewport(), &QObject::destroyed, this, [this] {
        viewport_ = nullptr;
        remove();
    });
}

bool ScanListTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (viewport_ && watched == viewport_) {
        switch (event->type()) {
            case QEvent::MouseMove:
                pointerAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::Leave:
                // Reset, so coming back to the same cell counts as a new cell.
                row_ = column_ = 0;
                remove();
                break;
            case QEvent::ToolTip:
                return true;  // the list's own item tips would hide ours
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScanListTooltip::pointerAt(const QPoint& pos) {
    QTreeWidgetItem* item = list_->itemAt(pos);
    // Index plus 1, so 0 means no row. A child item has no top-level index, which gives -1 + 1 =
    // 0.
    const int row = item ? list_->indexOfTopLevelItem(item) + 1 : 0;
    const int column = list_->header()->logicalIndexAt(pos.x());
    // Moves inside one cell change nothing, so the rest delay is not restarted.
    if (row == row_ && column == column_) return;
    row_ = row;
    column_ = column;
    if (row == 0) {
        remove();
        return;
    }
    // A new cell: the old tip goes, the new one waits for the pointer to rest.
    QToolTip::hideText();
    // The tip always uses columns 0 to 4 of the row, whichever column the pointer is in.
    tip_ = RowTipHtml({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4)});
    at_ = pos;
    delay_.start();
}

void ScanListTooltip::show() {
    // The timer can still fire after remove() emptied the tip, or after the list is gone.
    if (!list_ || tip_.isEmpty()) return;
    QToolTip::showText(list_->viewport()->mapToGlobal(at_), tip_, list_->viewport(), QRect(),
                       kVisibleMs);
}

void ScanListTooltip::remove() {
    delay_.stop();
    tip_.clear();
    QToolTip::hideText();
}

}  // namespace zelvarin
