#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QTreeWidget;

namespace zelvarin {

// The scan list's file commands of the 扫描 menu: save it to a scan file, load one in place
// of the rows or after them, and empty the list.
class ScanFileCommands : public QObject {
    Q_OBJECT
  public:
    // window owns the dialogs and messages.
    ScanFileCommands(QTreeWidget* scanList, QWidget* window, QObject* parent = nullptr);

  public slots:
    void save();   // 保存...
    void load();   // 载入...
    void clear();  // 清空列表

  private:
    QPointer<QTreeWidget> list_;
    QPointer<QWidget> window_;
};

}  // namespace zelvarin
