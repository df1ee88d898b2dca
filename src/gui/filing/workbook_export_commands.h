#pragma once

#include <QObject>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

namespace zelvarin {

// Hands the filing table (导出EXCEL) or the scan list (导出为EXCEL...) to the desktop's
// spreadsheet program: a new workbook in the temporary folder, opened at once and never
// deleted by the program, so whatever the user saves from it stays theirs.
class WorkbookExportCommands : public QObject {
    Q_OBJECT
  public:
    WorkbookExportCommands(QTreeWidget* scanList, QWidget* window, QObject* parent = nullptr);

  public slots:
    void exportFilingTable();
    void exportScanList();

  private:
    QPointer<QTreeWidget> scanList_;
    QPointer<QWidget> window_;
};

}  // namespace zelvarin
