#pragma once

#include <QObject>
#include <QPointer>

class QTreeWidget;
class QWidget;

namespace zelvarin {

// The two commands of the 扫描 menu that file scan rows into the filing table: the selected
// row at once (matched by IP address), or every row through the import window.
class ScanImportCommands : public QObject {
    Q_OBJECT
  public:
    // window parents the messages and the import window.
    ScanImportCommands(QTreeWidget* scanList, QWidget* window, QObject* parent = nullptr);

  signals:
    // The filing table may have changed: the filing list is to be rebuilt.
    void filingTableChanged();

  public slots:
    // 此记录转入备案表: with no selected row it does nothing.
    void transferSelected();
    // 全部转入备案表: opens the import window modally.
    void importAll();

  private:
    QPointer<QTreeWidget> scanList_;
    QPointer<QWidget> window_;
};

}  // namespace zelvarin
