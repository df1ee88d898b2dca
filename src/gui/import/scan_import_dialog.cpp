#include "gui/import/scan_import_dialog.h"

#include "core/import/scan_row_import.h"
#include "gui/filing/db_failure_box.h"
#include "gui/import/import_prompts.h"
#include "gui/import/scan_import_names.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/scan_list_rows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

ScanImportDialog::ScanImportDialog(QTreeWidget* scanList, QWidget* parent)
    : QDialog(parent), scanList_(scanList) {
    setObjectName(QString::fromLatin1(names::kScanImportDialog));
    setWindowTitle(QStringLiteral("导入扫描记录到备案表"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    buildControls();
}

void ScanImportDialog::buildControls() {
    status_ = Named(new QLabel(QStringLiteral("状态"), this), names::kScanImportStatus);
    progress_ = Named(new QProgressBar(this), names::kScanImportProgress);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    byIp_ = Named(new QCheckBox(QStringLiteral("以IP为准"), this), names::kScanImportByIp);
    byMac_ = Named(new QCheckBox(QStringLiteral("以MAC为准"), this), names::kScanImportByMac);
    byIp_->setChecked(true);
    // One choice in two boxes: whichever changes, the other takes the opposite state.
    connect(byIp_, &QCheckBox::toggled, byMac_, [this](bool on) { byMac_->setChecked(!on); });
    connect(byMac_, &QCheckBox::toggled, byIp_, [this](bool on) { byIp_->setChecked(!on); });

    auto* options =
        Named(new QGroupBox(QStringLiteral("导入选项"), this), names::kScanImportOptions);
    ask_ = Named(new QRadioButton(QStringLiteral("当遇到IP或MAC相同记录时，询问处理方式"), options),
                 names::kScanImportAsk);
    overwrite_ =
        Named(new QRadioButton(QStringLiteral("不询问，全部以扫描记录覆盖备案表记录"), options),
              names::kScanImportOverwrite);
    skip_ = Named(
        new QRadioButton(QStringLiteral("全跳过，如遇IP或MAC相同记录时，跳过此记录"), options),
        names::kScanImportSkip);
    ask_->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(ask_);
    optionsLayout->addWidget(overwrite_);
    optionsLayout->addWidget(skip_);

    runButton_ = Named(new QPushButton(QStringLiteral("导入"), this), names::kScanImportRunButton);
    closeButton_ =
        Named(new QPushButton(QStringLiteral("关闭"), this), names::kScanImportCloseButton);
    for (QPushButton* b : {runButton_, closeButton_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    connect(runButton_, &QPushButton::clicked, this, &ScanImportDialog::runImport);
    connect(closeButton_, &QPushButton::clicked, this, &ScanImportDialog::reject);

    auto* keys = new QHBoxLayout;
    keys->addWidget(byIp_);
    keys->addSpacing(24);
    keys->addWidget(byMac_);
    keys->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(runButton_);
    buttons->addSpacing(16);
    buttons->addWidget(closeButton_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addSpacing(6);
    layout->addLayout(keys);
    layout->addWidget(options);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* ScanImportDialog::messageParent() {
    return running_ ? parentWidget() : this;
}

void ScanImportDialog::runImport() {
    if (running_ || !scanList_) return;
    running_ = true;
    setEnabled(false);
    progress_->setValue(0);

    // The rows as they stand now: a timed scan that refills the list meanwhile changes
    // nothing in this run.
    const QVector<ScanRow> rows = ScanRowsOf(scanList_);
    const MatchKey key = byIp_->isChecked() ? MatchKey::Ip : MatchKey::Mac;
    const DuplicateTreatment onDuplicate = ask_->isChecked()         ? DuplicateTreatment::Ask
                                           : overwrite_->isChecked() ? DuplicateTreatment::Overwrite
                                                                     : DuplicateTreatment::Skip;
    ImportHooks hooks;
    hooks.beforeRow = [] { QCoreApplication::processEvents(); };
    hooks.progress = [this](int percent) { progress_->setValue(percent); };
    hooks.ask = [this](const ImportRow&, const QString& condition) {
        return AskAboutDuplicate(messageParent(), condition);
    };
    const ImportOutcome outcome = ImportIntoFilingTable(
        ScanImportRows(rows), ScanImportPlan(key, onDuplicate, int(rows.size())), hooks);

    const bool failed = !outcome.error.ok();
    if (failed) {
        ReportIfFailed(messageParent(), outcome.error);
    } else {
        QCoreApplication::processEvents();
        status_->setText(ImportSummaryText(outcome.imported));
        progress_->setValue(100);
        CurrentPrompter().message(messageParent(), ImportSuccessText(), QStringLiteral("提示"),
                                  Prompter::Icon::Warning);
    }
    running_ = false;
    setEnabled(true);
    if (failed) {
        raise();
        activateWindow();
    }
    // Also after an error: the rows saved before it are in the table, and the filing list
    // must show them.
    emit importEnded();
}

void ScanImportDialog::reject() {
    if (!running_) QDialog::reject();
}

void ScanImportDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace zelvarin
