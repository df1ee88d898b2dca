#pragma once

#include "core/lists/find_text.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;

namespace zelvarin {

// Moves the list's selection to the first row, from the one below the selected row
// (from the selected row itself when includeSelected) to the last, that has a cell holding
// the text, brings it into view and gives the list the keyboard focus; returns its number
// (from 1). With no such row it says "已搜索指定区域!" over messageParent, leaves the
// selection where it was and returns 0. Every column is searched, hidden ones included.
int FindNextInList(QTreeWidget* list, const QString& text, const FindOptions& options,
                   bool includeSelected, QWidget* messageParent);

// The find window: the text, 全字匹配, 区分大小写 and 查找下一个 over one of the main
// window's lists. Modeless, above every other window; closing it deletes it, so the next
// opening starts empty.
class FindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FindDialog(QWidget* parent = nullptr);

    // The list the next search runs over. The caller has just selected its first row: the
    // next search examines that row too, unless the selection moves before it.
    void searchFromFirstRow(QTreeWidget* list);
    QTreeWidget* target() const;

  public slots:
    void findNext();  // 查找下一个

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();

    QComboBox* text_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QCheckBox* wholeCell_ = nullptr;
    QCheckBox* caseSensitive_ = nullptr;
    QPointer<QTreeWidget> target_;
    QMetaObject::Connection selectionWatch_;
    bool includeSelected_ = false;
};

}  // namespace zelvarin
