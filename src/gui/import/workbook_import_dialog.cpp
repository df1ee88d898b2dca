/*
 * Runs the workbook import window. A file pick starts a background read that lists the sheets and
 * reads the first one, and a sheet pick reads that sheet alone. Each finished read shows an error
 * box, refuses a sheet whose header does not fit the filing table, or fills the preview. Reads are
 * numbered, so only the newest result is shown, and 导入 stays disabled while one is pending. The
 * preview keeps each multi-line cell's full text under a private role, and runImport uses that
 * text when it builds rows from the checked items.
 */
#include "gui/import/workbook_import_dialog.h"

#include "core/filing/database.h"
#include "core/import/workbook_reader.h"
#include "core/import/workbook_row_import.h"
#include "core/lists/list_compare.h"
#include "gui/filing/db_failure_box.h"
#include "gui/import/import_prompts.h"
#include "gui/import/workbook_import_names.h"
#include "gui/import/workbook_reading.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/list_view_helpers.h"
#include "gui/widgets/prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zelvarin {

namespace {

// Filter for the open-file chooser; .xls and .xlsx files are both offered.
const QString kWorkbookFilter = QStringLiteral("MS EXCEL文件 (*.xls *.xlsx)");

// Preview widths of 行号, the ID, IP地址 and MAC地址, in twips; the others keep the default.
constexpr int kPreviewWidths[] = {600, 450, 1350, 1600};
// One 行号 column comes before the filing table's columns, so sheet cell c sits in preview column c
// + 1.
constexpr int kPreviewColumns = 1 + kFilingColumnCount;

// A cell holding line breaks is shown on one line (a taller first row would make every row
// of the list as tall); its own text stays with the row under this role and is imported.
constexpr int kCellTextRole = Qt::UserRole + 1;

// Builds one preview item: column 0 holds the 1-based row number and an unchecked box, and the
// later columns hold the cells. Only cells with a line break are changed: "a\r\nb" is shown as "a
// b", and the full text is kept in the tooltip and under kCellTextRole.
QTreeWidgetItem* PreviewRow(int number, const QStringList& cells) {
    auto* item = new QTreeWidgetItem(QStringList{QString::number(number)} + cells);
    for (int c = 0; c < int(cells.size()); ++c) {
        const QString& cell = cells[c];
        if (!cell.contains(u'\n') && !cell.contains(u'\r')) continue;
        QString oneLine = cell;
        // CRLF is replaced first so that each pair becomes one space, not two; any lone LF or CR
        // then becomes a space.
        oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "));
        oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
        item->setText(c + 1, oneLine);
        item->setToolTip(c + 1, cell);
        item->setData(c + 1, kCellTextRole, cell);
    }
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Returns the text PreviewRow stored, if any, and otherwise the shown text, so an import keeps the
// line breaks the preview flattened.
QString CellText(const QTreeWidgetItem* item, int column) {
    const QVariant own = item->data(column, kCellTextRole);
    return own.isValid() ? own.toString() : item->text(column);
}

// 行号 (beside its check box) and the ID hold numbers that a long sheet makes wider than
// their set widths: those two columns widen until every number shows whole.
void WidenNumberColumns(QTreeWidget* list, const Sheet& sheet) {
    const QFontMetrics metrics(list->font());
    constexpr int kPadding = 12;
    const int checkBox = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) +
                         list->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, list);
    // The row count is the widest number in 行号: 1234 rows measure "1234", plus the check box and
    // padding.
    const int rowNumber =
        checkBox + metrics.horizontalAdvance(QString::number(sheet.rows.size())) + kPadding;
    int id = 0;
    // A row with no first cell measures as empty text, so the ID width is the widest first cell of
    // any row.
    for (const QStringList& row : sheet.rows)
        id = std::max(id, metrics.horizontalAdvance(row.value(0)) + kPadding);
    // Widths only grow, so the twip widths set before this call stay as the minimum.
    list->setColumnWidth(0, std::max(list->columnWidth(0), rowNumber));
    list->setColumnWidth(1, std::max(list->columnWidth(1), id));
}

// Sets the object name from a Latin-1 literal and returns the widget, so a widget is made and
// named in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// Passes the base the object names of its shared controls and the workbook wording of the
// overwrite choice, then builds this window's own controls.
WorkbookImportDialog::WorkbookImportDialog(QWidget* parent)
    : ImportRunDialog({names::kWorkbookStatus, names::kWorkbookProgress, names::kWorkbookByIp,
                       names::kWorkbookByMac, names::kWorkbookOptions, names::kWorkbookAsk,
                       names::kWorkbookOverwrite, names::kWorkbookSkip, names::kWorkbookRunButton,
                       names::kWorkbookCloseButton},
                      QStringLiteral("不询问，全部以EXCEL记录覆盖备案表记录"), parent) {
    setObjectName(QString::fromLatin1(names::kWorkbookImportDialog));
    setWindowTitle(QStringLiteral("从EXCEL导入备案记录"));
    buildControls();
}

// Makes the file, sheet, check and preview controls, then lays them out together with the base's
// key boxes, options, status, progress and buttons.
void WorkbookImportDialog::buildControls() {
    auto* fileHeading = Named(new QLabel(QStringLiteral(" Excel文件 (*.xls;*.xlsx)"), this),
                              names::kWorkbookFileHeading);
    fileBox_ = Named(new QLineEdit(this), names::kWorkbookFileBox);
    fileBox_->setReadOnly(true);
    auto* browse =
        Named(new QPushButton(QStringLiteral("..."), this), names::kWorkbookBrowseButton);
    // Not auto-default, so pressing Enter while this button has focus does not press it as the
    // default.
    browse->setAutoDefault(false);
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, &WorkbookImportDialog::chooseWorkbook);

    auto* sheetHeading =
        Named(new QLabel(QStringLiteral("选择工作表"), this), names::kWorkbookSheetHeading);
    sheets_ = Named(new QComboBox(this), names::kWorkbookSheetList);
    sheets_->setEditable(false);
    sheets_->setMinimumWidth(220);
    // activated fires only when the user picks a sheet, not on setCurrentIndex, so filling the
    // list in readingDone starts no second read.
    connect(sheets_, &QComboBox::activated, this, &WorkbookImportDialog::showSheet);

    checkAll_ = Named(new QCheckBox(QStringLiteral("全选"), this), names::kWorkbookCheckAll);
    checkAll_->setToolTip(QStringLiteral("全部选中或全部不选"));
    invertChecks_ =
        Named(new QCheckBox(QStringLiteral("反选"), this), names::kWorkbookInvertChecks);
    invertChecks_->setToolTip(QStringLiteral("反向选中"));
    // Both boxes react to clicks, not toggles, so the unchecking in clearPreview changes no rows.
    connect(checkAll_, &QCheckBox::clicked, this,
            [this](bool checked) { CheckAllItems(preview_, checked); });
    connect(invertChecks_, &QCheckBox::clicked, this, [this] { InvertChecks(preview_); });

    preview_ = Named(new QTreeWidget(this), names::kWorkbookPreview);
    MakeReportList(preview_);
    preview_->setFixedSize(760, 300);
    clearPreview();
    // Header clicks sort the preview, and SheetPreviewCompareKind chooses how each column
    // compares.
    ConnectColumnClick(preview_, SheetPreviewCompareKind);

    auto* notice = Named(new QLabel(QStringLiteral("注意:必须是与备案表完全一致的EXCEL表格才能正确"
                                                   "导入,表格必须17列!IP和MAC地址格式也必须符合"
                                                   "备案表要求!"),
                                    this),
                         names::kWorkbookNotice);
    notice->setWordWrap(true);
    QPalette red = notice->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    notice->setPalette(red);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileBox_, 1);
    fileRow->addWidget(browse);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(sheetHeading);
    sheetRow->addWidget(sheets_);
    sheetRow->addStretch();
    sheetRow->addWidget(checkAll_);
    sheetRow->addSpacing(16);
    sheetRow->addWidget(invertChecks_);
    auto* keys = new QVBoxLayout;
    keys->addStretch();
    keys->addWidget(byIp_);
    keys->addWidget(byMac_);
    keys->addStretch();
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(options_, 1);
    optionRow->addSpacing(24);
    optionRow->addLayout(keys);
    optionRow->addSpacing(24);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(runButton_);
    buttons->addSpacing(16);
    buttons->addWidget(closeButton_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileHeading);
    layout->addLayout(fileRow);
    layout->addSpacing(4);
    layout->addLayout(sheetRow);
    layout->addWidget(preview_);
    layout->addWidget(notice);
    layout->addLayout(optionRow);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize holds the window at its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Opens the chooser in the database folder and shows the chosen path. A new workbook is then read
// together with its sheet list.
void WorkbookImportDialog::chooseWorkbook() {
    const QString path = ChooseFile(this, {.save = false,
                                           .nameFilters = {kWorkbookFilter},
                                           .title = QStringLiteral("打开EXCEL文件..."),
                                           .folder = DatabaseFolder()});
    fileBox_->setText(path);
    // A cancel leaves the workbook, its sheets and the preview as they were.
    if (path.isEmpty()) return;
    workbookPath_ = path;
    forgetLastRun();
    // An empty sheet name with listSheets asks the reader for the sheet list and then for the
    // first sheet.
    startReading(QString(), true);
}

// Ignores index -1 (whose item text is empty) and a blank name. Otherwise it reads that sheet
// alone and keeps the sheet list.
void WorkbookImportDialog::showSheet(int index) {
    const QString name = sheets_->itemText(index);
    if (index < 0 || name.trimmed().isEmpty()) return;
    startReading(name, false);
}

// Empties the preview, and the sheet list too when a workbook is listed, disables 导入 and hands the
// read to the thread pool. Each call takes the next number. If reads 3 and 4 start in quick
// succession, the result of read 3 is dropped when it arrives.
void WorkbookImportDialog::startReading(const QString& sheetName, bool listSheets) {
    // Nothing of an earlier workbook or sheet stays importable once another is asked for.
    if (listSheets) sheets_->clear();
    clearPreview();
    reading_ = true;
    runButton_->setEnabled(false);
    setCursor(Qt::WaitCursor);
    const quint64 number = ++readCount_;
    WorkbookReading reading;
    reading.path = workbookPath_;
    reading.listSheets = listSheets;
    reading.sheetName = sheetName;
    ReadWorkbookInBackground(std::move(reading), this, [this, number](const WorkbookReading& done) {
        // A later pick supersedes this one.
        if (number == readCount_) readingDone(done);
    });
}

// Ends the wait for the newest read. A failed sheet listing ends with an error box and no sheet. A
// sheet is previewed only if it was read and its header fits. readingEnded fires on every path.
void WorkbookImportDialog::readingDone(const WorkbookReading& reading) {
    reading_ = false;
    runButton_->setEnabled(true);
    unsetCursor();
    if (reading.listSheets) {
        if (!reading.book) {
            ShowRunError(this, reading.book.status.number(), reading.book.status.description());
            emit readingEnded();
            return;
        }
        sheets_->addItems(reading.book.sheetNames);
        // This only selects the first name: its rows came in this same result, and no activated
        // signal fires.
        if (sheets_->count() > 0) sheets_->setCurrentIndex(0);
    }
    if (reading.sheetRead) {
        if (!reading.sheet) {
            ShowRunError(this, reading.sheet.status.number(), reading.sheet.status.description());
        } else if (!FitsFilingTable(reading.sheet.sheet.header)) {
            CurrentPrompter().message(this, WorkbookLayoutRefusalText(), QStringLiteral("错误"),
                                      Prompter::Icon::Warning);
        } else {
            fillPreview(reading.sheet.sheet);
        }
    }
    emit readingEnded();
}

// Leaves one 行号 column and no rows, so nothing can be checked or imported until fillPreview runs.
void WorkbookImportDialog::clearPreview() {
    // New rows come in unchecked: a ticked 全选 beside them would say otherwise.
    checkAll_->setChecked(false);
    invertChecks_->setChecked(false);
    preview_->clear();
    preview_->setColumnCount(1);
    preview_->setHeaderLabels({QStringLiteral("行号")});
}

// Rebuilds the preview from a sheet whose header fits. The first four columns get widths from
// kPreviewWidths, in twips, and the rest get the header's default width. The number columns are
// then widened for this sheet.
void WorkbookImportDialog::fillPreview(const Sheet& sheet) {
    preview_->clear();
    preview_->setColumnCount(kPreviewColumns);
    preview_->setHeaderLabels(QStringList{QStringLiteral("行号")} + sheet.header);
    const int defaultWidth = preview_->header()->defaultSectionSize();
    for (int c = 0; c < kPreviewColumns; ++c) {
        if (c < int(std::size(kPreviewWidths)))
            SetColumnWidthTwips(preview_, c, kPreviewWidths[c]);
        else
            preview_->setColumnWidth(c, defaultWidth);
    }
    WidenNumberColumns(preview_, sheet);
    AddListStyle(preview_, ListStyle::FullRowSelect);
    AddListStyle(preview_, ListStyle::CheckBoxes);
    AddListStyle(preview_, ListStyle::GridLines);

    // The rows are made before they enter the list, so that the list takes them in one step.
    const int count = int(sheet.rows.size());
    QList<QTreeWidgetItem*> items;
    items.reserve(count);
    // Row numbers count from 1, so the sheet's first data row is 行号 1.
    for (int i = 0; i < count; ++i) items.append(PreviewRow(i + 1, sheet.rows[i]));
    preview_->addTopLevelItems(items);
}

// Does nothing while a run is underway or a read is pending, so rows from a half-cleared preview
// are never filed.
void WorkbookImportDialog::runImport() {
    if (running() || reading_) return;
    beginRun();
    // The checked rows in the preview's present order; row numbers are places in the list.
    const int count = preview_->topLevelItemCount();
    QVector<ImportRow> rows;
    // n counts from 1, matching the numbers given to WorkbookImportRow, and the item is fetched at
    // index n - 1.
    for (int n = 1; n <= count; ++n) {
        if (!IsItemChecked(preview_, n)) continue;
        const QTreeWidgetItem* item = preview_->topLevelItem(n - 1);
        QStringList cells;
        // Takes the sheet's cells from columns 1 up to kPreviewColumns - 1, restoring multi-line
        // text through CellText.
        for (int c = 1; c < kPreviewColumns; ++c) cells << CellText(item, c);
        // Blank checked rows are dropped but keep their places, so each later row still carries
        // its own list number.
        if (!IsBlankWorkbookRow(cells)) rows << WorkbookImportRow(cells, n);
    }
    // The plan gets the total row count, not the checked count, together with the key and
    // treatment chosen in the window.
    runLoop(rows, WorkbookImportPlan(matchKey(), duplicateTreatment(), count));
}

}  // namespace zelvarin
