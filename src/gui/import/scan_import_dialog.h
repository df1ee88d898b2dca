#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zelvarin {

// The window that files every row of the scan list into the filing table: the match key
// (IP or MAC, one of two boxes), the duplicate treatment (ask, overwrite, skip), the
// progress and the summary. 导入 copies the scan list as it stands and can run again; the
// window is disabled while a run lasts.
class ScanImportDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ScanImportDialog(QTreeWidget* scanList, QWidget* parent = nullptr);

    bool running() const { return running_; }

  signals:
    // A run has ended, normally, by Cancel or by an error: the filing table may have changed.
    void importEnded();

  public slots:
    void runImport();  // 导入
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    // Messages during a run go to the owner: a box parented to the disabled window would be
    // disabled too.
    QWidget* messageParent();

    QPointer<QTreeWidget> scanList_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCheckBox* byIp_ = nullptr;
    QCheckBox* byMac_ = nullptr;
    QRadioButton* ask_ = nullptr;
    QRadioButton* overwrite_ = nullptr;
    QRadioButton* skip_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    bool running_ = false;
};

}  // namespace zelvarin
