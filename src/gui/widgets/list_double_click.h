#pragma once

#include <QObject>

class QAbstractItemView;

namespace zelvarin {

// A list's double-click: anywhere in its rows area with the left button, on a row or below
// the last one. (QAbstractItemView only reports double-clicks on an item.)
class ListDoubleClicks : public QObject {
    Q_OBJECT
  public:
    // Watches `list`, which owns the watcher.
    explicit ListDoubleClicks(QAbstractItemView* list);

  signals:
    void doubleClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zelvarin
