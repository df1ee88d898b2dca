#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace zelvarin {

// 备案 > EXCEL导入: opens the workbook import window modally over the main window.
class WorkbookImportCommand : public QObject {
    Q_OBJECT
  public:
    // window parents the import window and, during a run, its messages.
    explicit WorkbookImportCommand(QWidget* window, QObject* parent = nullptr);

  signals:
    // The filing table may have changed: the filing list is to be rebuilt.
    void filingTableChanged();

  public slots:
    void open();

  private:
    QPointer<QWidget> window_;
};

}  // namespace zelvarin
