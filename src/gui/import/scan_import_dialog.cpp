/*
 * The window that files every scan-list row into the filing table. The constructor hands
 * ImportRunDialog this window's object names and its overwrite caption. buildLayout then places
 * the inherited controls: status and progress, the IP/MAC pair, the options group, and 导入 and 关闭
 * centred at the bottom. runImport copies the list's rows and passes them to runLoop, along with a
 * plan built from the chosen key and treatment.
 */
#include "gui/import/scan_import_dialog.h"

#include "core/import/scan_row_import.h"
#include "gui/import/scan_import_names.h"
#include "gui/widgets/scan_list_rows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvarin {

ScanImportDialog::ScanImportDialog(QTreeWidget* scanList, QWidget* parent)
    : ImportRunDialog({names::kScanImportStatus, names::kScanImportProgress, names::kScanImportByIp,
                       names::kScanImportByMac, names::kScanImportOptions, names::kScanImportAsk,
                       names::kScanImportOverwrite, names::kScanImportSkip,
                       names::kScanImportRunButton, names::kScanImportCloseButton},
                      QStringLiteral("不询问，全部以扫描记录覆盖备案表记录"), parent),
      scanList_(scanList) {
    setObjectName(QString::fromLatin1(names::kScanImportDialog));
    setWindowTitle(QStringLiteral("导入扫描记录到备案表"));
    buildLayout();
}

void ScanImportDialog::buildLayout() {
    // Created without parents; adding them to the main layout below makes it their owner.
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
    layout->addWidget(options_);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The window takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ScanImportDialog::runImport() {
    // Does nothing while a run lasts or when there is no scan list.
    if (running() || !scanList_) return;
    beginRun();
    // The rows as they stand now: a timed scan that refills the list meanwhile changes
    // nothing in this run.
    const QVector<ScanRow> rows = ScanRowsOf(scanList_);
    runLoop(ScanImportRows(rows),
            ScanImportPlan(matchKey(), duplicateTreatment(), int(rows.size())));
}

}  // namespace zelvarin
