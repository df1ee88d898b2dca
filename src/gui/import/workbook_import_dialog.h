#pragma once

#include <QString>
#include "gui/import/import_run_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace zelvarin {

struct Sheet;
struct WorkbookReading;

// The window that files records out of a workbook (.xls or .xlsx): the workbook and one of
// its sheets, a preview of the sheet's rows with a check box each, the match key (IP or MAC,
// one of two boxes), the duplicate treatment, the progress and the summary. Only sheets of
// the filing table's seventeen columns are shown; 导入 files the checked rows in the
// preview's present order. Workbooks are read off the window's thread; while a read lasts
// the preview is empty and 导入 waits.
class WorkbookImportDialog : public ImportRunDialog {
    Q_OBJECT
  public:
    explicit WorkbookImportDialog(QWidget* parent = nullptr);

    bool reading() const { return reading_; }

  signals:
    // A workbook or sheet read has ended and its result is shown (the sheets and preview, a
    // refusal or an error box).
    void readingEnded();

  public slots:
    void chooseWorkbook();      // ...
    void showSheet(int index);  // a sheet picked in the sheet list
    void runImport() override;  // 导入

  private:
    void buildControls();
    void startReading(const QString& sheetName, bool listSheets);
    void readingDone(const WorkbookReading& reading);
    void clearPreview();
    void fillPreview(const Sheet& sheet);
    QLineEdit* fileBox_ = nullptr;
    QComboBox* sheets_ = nullptr;
    QCheckBox* checkAll_ = nullptr;
    QCheckBox* invertChecks_ = nullptr;
    QTreeWidget* preview_ = nullptr;

    // The workbook whose sheets the list shows; a cancelled pick keeps it.
    QString workbookPath_;
    // Numbers the reads: only the latest one's result is shown.
    quint64 readCount_ = 0;
    bool reading_ = false;
};

}  // namespace zelvarin
