/*
 * Builds the controls every import window shares and runs an import over them. A subclass lays the
 * controls out and implements runImport(), which calls beginRun() and then runLoop(). runLoop
 * hands the rows to ImportIntoFilingTable with hooks that keep events flowing, move the progress
 * bar and ask about duplicates. It then reports the outcome and enables the window again. running_
 * is true from beginRun until runLoop ends, and during that time reject and closeEvent refuse to
 * close the window.
 */
#include "gui/import/import_run_dialog.h"

#include "gui/filing/db_failure_box.h"
#include "gui/import/import_prompts.h"
#include "gui/widgets/prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

// Sets the object name and returns the same widget, so creation and naming fit in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

ImportRunDialog::ImportRunDialog(const ImportControlNames& names, const QString& overwriteCaption,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    status_ = Named(new QLabel(this), names.status);
    progress_ = Named(new QProgressBar(this), names.progress);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    forgetLastRun();

    byIp_ = Named(new QCheckBox(QStringLiteral("以IP为准"), this), names.byIp);
    byMac_ = Named(new QCheckBox(QStringLiteral("以MAC为准"), this), names.byMac);
    // Checked before the connections exist, so byMac_ stays unchecked as built. From then on the
    // pair keeps exactly one box checked. The bounce ends because setChecked with an unchanged
    // state emits no toggled.
    byIp_->setChecked(true);
    // One choice in two boxes: whichever changes, the other takes the opposite state.
    connect(byIp_, &QCheckBox::toggled, byMac_, [this](bool on) { byMac_->setChecked(!on); });
    connect(byMac_, &QCheckBox::toggled, byIp_, [this](bool on) { byIp_->setChecked(!on); });

    options_ = Named(new QGroupBox(QStringLiteral("导入选项"), this), names.options);
    ask_ =
        Named(new QRadioButton(QStringLiteral("当遇到IP或MAC相同记录时，询问处理方式"), options_),
              names.ask);
    overwrite_ = Named(new QRadioButton(overwriteCaption, options_), names.overwrite);
    skip_ = Named(
        new QRadioButton(QStringLiteral("全跳过，如遇IP或MAC相同记录时，跳过此记录"), options_),
        names.skip);
    ask_->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(options_);
    optionsLayout->addWidget(ask_);
    optionsLayout->addWidget(overwrite_);
    optionsLayout->addWidget(skip_);

    runButton_ = Named(new QPushButton(QStringLiteral("导入"), this), names.runButton);
    closeButton_ = Named(new QPushButton(QStringLiteral("关闭"), this), names.closeButton);
    for (QPushButton* b : {runButton_, closeButton_}) {
        // Neither button becomes the dialog's default, so Enter does not start a run.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    // The call reaches the subclass's runImport.
    connect(runButton_, &QPushButton::clicked, this, [this] { runImport(); });
    connect(closeButton_, &QPushButton::clicked, this, &ImportRunDialog::reject);
}

MatchKey ImportRunDialog::matchKey() const {
    return byIp_->isChecked() ? MatchKey::Ip : MatchKey::Mac;
}

DuplicateTreatment ImportRunDialog::duplicateTreatment() const {
    // Skip is the result whenever neither ask_ nor overwrite_ is checked.
    return ask_->isChecked()         ? DuplicateTreatment::Ask
           : overwrite_->isChecked() ? DuplicateTreatment::Overwrite
                                     : DuplicateTreatment::Skip;
}

QWidget* ImportRunDialog::messageParent() {
    return running_ ? parentWidget() : this;
}

void ImportRunDialog::beginRun() {
    running_ = true;
    // Disables every child control, so 导入 cannot be clicked again while the row hook processes
    // events.
    setEnabled(false);
    progress_->setValue(0);
}

void ImportRunDialog::forgetLastRun() {
    status_->setText(QStringLiteral("状态"));
    progress_->setValue(0);
}

void ImportRunDialog::runLoop(const QVector<ImportRow>& rows, const ImportPlan& plan) {
    ImportHooks hooks;
    // Runs before each row so the progress bar repaints and the window answers events. A close
    // request can arrive mid-run, and closeEvent ignores it.
    hooks.beforeRow = [] { QCoreApplication::processEvents(); };
    hooks.progress = [this](int percent) { progress_->setValue(percent); };
    hooks.ask = [this](const ImportRow&, const QString& condition) {
        return AskAboutDuplicate(messageParent(), condition);
    };
    const ImportOutcome outcome = ImportIntoFilingTable(rows, plan, hooks);

    const bool failed = !outcome.error.ok();
    // On an error only the error box is shown, and the status and progress keep what the run
    // reached.
    if (failed) {
        ReportIfFailed(messageParent(), outcome.error);
    } else {
        // Lets the last progress update paint before the summary and the message box.
        QCoreApplication::processEvents();
        status_->setText(ImportSummaryText(outcome.imported));
        progress_->setValue(100);
        CurrentPrompter().message(messageParent(), ImportSuccessText(), QStringLiteral("提示"),
                                  Prompter::Icon::Warning);
    }
    running_ = false;
    setEnabled(true);
    // After an error the window is brought forward again, since the error box was parented to the
    // owner.
    if (failed) {
        raise();
        activateWindow();
    }
    // Also after an error: the rows saved before it are in the table, and the filing list
    // must show them.
    emit importEnded();
}

void ImportRunDialog::reject() {
    // While a run lasts, Escape and 关闭 both do nothing.
    if (!running_) QDialog::reject();
}

void ImportRunDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace zelvarin
