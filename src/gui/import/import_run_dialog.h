#pragma once

#include "core/import/import_loop.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zelvarin {

// The object names of the controls every import window has.
struct ImportControlNames {
    const char* status;
    const char* progress;
    const char* byIp;
    const char* byMac;
    const char* options;
    const char* ask;
    const char* overwrite;
    const char* skip;
    const char* runButton;
    const char* closeButton;
};

// What the import windows share: the match key (IP or MAC, one of two boxes), the duplicate
// treatment (ask, overwrite, skip), 导入 and 关闭, the progress and the summary, and the run
// itself: the window is disabled while it lasts, its messages go to the owner, and it cannot
// be closed until the run has ended.
class ImportRunDialog : public QDialog {
    Q_OBJECT
  public:
    bool running() const { return running_; }

  signals:
    // A run has ended, normally, by Cancel or by an error: the filing table may have changed.
    void importEnded();

  public slots:
    // 导入: the window's rows, copied as they stand now, through runLoop().
    virtual void runImport() = 0;
    void reject() override;

  protected:
    // overwriteCaption: the overwrite choice names where the records come from.
    ImportRunDialog(const ImportControlNames& names, const QString& overwriteCaption,
                    QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

    MatchKey matchKey() const;
    DuplicateTreatment duplicateTreatment() const;
    // Disables the window for a run; then runLoop() files the rows and ends the run.
    void beginRun();
    void runLoop(const QVector<ImportRow>& rows, const ImportPlan& plan);
    // Another source: the summary and the progress of the last run no longer speak of it.
    void forgetLastRun();
    // Messages during a run go to the owner: a box parented to the disabled window would be
    // disabled too.
    QWidget* messageParent();

    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCheckBox* byIp_ = nullptr;
    QCheckBox* byMac_ = nullptr;
    QGroupBox* options_ = nullptr;
    QRadioButton* ask_ = nullptr;
    QRadioButton* overwrite_ = nullptr;
    QRadioButton* skip_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

  private:
    bool running_ = false;
};

}  // namespace zelvarin
