#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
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
class WorkbookImportDialog : public QDialog {
    Q_OBJECT
  public:
    explicit WorkbookImportDialog(QWidget* parent = nullptr);

    bool running() const { return running_; }
    bool reading() const { return reading_; }

  signals:
    // A run has ended, normally, by Cancel or by an error: the filing table may have changed.
    void importEnded();
    // A workbook or sheet read has ended and its result is shown (the sheets and preview, a
    // refusal or an error box).
    void readingEnded();

  public slots:
    void chooseWorkbook();      // ...
    void showSheet(int index);  // a sheet picked in the sheet list
    void runImport();           // 导入
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void startReading(const QString& sheetName, bool listSheets);
    void readingDone(const WorkbookReading& reading);
    void clearPreview();
    void fillPreview(const Sheet& sheet);
    // Messages during a run go to the owner: a box parented to the disabled window would be
    // disabled too.
    QWidget* messageParent();

    QLineEdit* fileBox_ = nullptr;
    QComboBox* sheets_ = nullptr;
    QCheckBox* checkAll_ = nullptr;
    QCheckBox* invertChecks_ = nullptr;
    QTreeWidget* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCheckBox* byIp_ = nullptr;
    QCheckBox* byMac_ = nullptr;
    QRadioButton* ask_ = nullptr;
    QRadioButton* overwrite_ = nullptr;
    QRadioButton* skip_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    // The workbook whose sheets the list shows; a cancelled pick keeps it.
    QString workbookPath_;
    // Numbers the reads: only the latest one's result is shown.
    quint64 readCount_ = 0;
    bool reading_ = false;
    bool running_ = false;
};

}  // namespace zelvarin
