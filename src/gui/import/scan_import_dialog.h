#pragma once

#include "gui/import/import_run_dialog.h"

#include <QPointer>

class QTreeWidget;

namespace zelvarin {

// The window that files every row of the scan list into the filing table: the match key
// (IP or MAC, one of two boxes), the duplicate treatment (ask, overwrite, skip), the
// progress and the summary. 导入 copies the scan list as it stands and can run again; the
// window is disabled while a run lasts.
class ScanImportDialog : public ImportRunDialog {
    Q_OBJECT
  public:
    explicit ScanImportDialog(QTreeWidget* scanList, QWidget* parent = nullptr);

  public slots:
    void runImport() override;  // 导入

  private:
    void buildLayout();

    QPointer<QTreeWidget> scanList_;
};

}  // namespace zelvarin
