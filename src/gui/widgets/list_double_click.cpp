/*
 * Turns each left-button double-click on a list's viewport into the doubleClicked signal, through
 * an event filter that the list owns.
 */
#include "gui/widgets/list_double_click.h"

#include <QAbstractItemView>
#include <QMouseEvent>

namespace zelvarin {

ListDoubleClicks::ListDoubleClicks(QAbstractItemView* list) : QObject(list) {
    // Mouse events go to the viewport, not to the view, so the filter is installed there.
    list->viewport()->installEventFilter(this);
}

bool ListDoubleClicks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit doubleClicked();
    // The event is passed on, so the view still handles it as usual.
    return QObject::eventFilter(watched, event);
}

}  // namespace zelvarin
