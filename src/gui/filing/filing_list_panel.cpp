#include "gui/filing/filing_list_panel.h"

#include "core/filing/database.h"
#include "core/filing/filing_schema.h"
#include "gui/filing/db_failure_box.h"
#include "gui/filing/record_editor_dialog.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/list_view_helpers.h"
#include "gui/widgets/prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

namespace zelvarin {

namespace {

void Inform(QWidget* parent, const QString& text) {
    CurrentPrompter().message(parent, text, QStringLiteral("提示"), Prompter::Icon::Information);
}

bool ConfirmDeletion(QWidget* parent, const QString& text) {
    return CurrentPrompter().message(parent, text, QStringLiteral("提示"),
                                     Prompter::Icon::Information, Prompter::Ok | Prompter::Cancel,
                                     Prompter::Cancel) == Prompter::Ok;
}

}  // namespace

FilingListPanel::FilingListPanel(QTreeWidget* list, QLabel* countLabel, QWidget* window,
                                 QObject* parent, FilingStore& store)
    : QObject(parent), store_(store), list_(list), countLabel_(countLabel), window_(window) {}

void FilingListPanel::reload() {
    letInputThrough();
    if (!list_) return;
    list_->clear();
    const bool existed = QFileInfo::exists(CurrentDatabaseState().path);
    fillFromTable();
    tellAboutTheDatabase(existed);
    emit reloaded();
}

// The first reload is the start-up's: the user learns there, once, that the table can only be
// read, and not first from a refused change; and an empty table started in the per-user
// folder is never started silently.
void FilingListPanel::tellAboutTheDatabase(bool existed) {
    const DatabaseState state = CurrentDatabaseState();
    if (const QString moved = TakeDatabaseMoveNotice(); !moved.isEmpty()) Inform(window_, moved);
    if (state.inUserFolder && !existed && QFileInfo::exists(state.path))
        Inform(window_, UserFolderNotice(state));
    if (toldReadOnly_ || state.mode != DatabaseMode::ReadOnly) return;
    toldReadOnly_ = true;
    Inform(window_, ReadOnlyNotice(state));
}

void FilingListPanel::fillFromTable() {
    QVector<FilingRecord> records;
    if (!ReportIfFailed(window_, store_.records(records))) return;
    // The list's own column order, as stored positions.
    QVector<int> fields;
    for (const QString& name : FilingListFields()) fields << FilingColumns().indexOf(name);

    const QIcon filedIcon = ListImage(kImageFiled);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(records.size());
    int n = 1;
    for (const FilingRecord& record : records) {
        QStringList texts;
        texts.reserve(fields.size() + 1);
        texts << QString::number(n++);
        for (int field : fields) texts << record.values[field];
        auto* row = new QTreeWidgetItem(texts);
        row->setIcon(0, filedIcon);
        row->setCheckState(0, Qt::Unchecked);
        rows << row;
    }
    list_->addTopLevelItems(rows);
    // The commands act on the selected row; after a reload that is the first.
    if (!rows.isEmpty()) list_->setCurrentItem(rows.first());
    if (countLabel_)
        countLabel_->setText(QStringLiteral("已备案") + QString::number(records.size()) +
                             QStringLiteral(" 个IP"));
}

void FilingListPanel::addRecord() {
    openEditor(QString());
}

void FilingListPanel::editSelected() {
    if (!list_ || list_->topLevelItemCount() == 0) return;
    openEditor(selectedId());
}

void FilingListPanel::deleteSelected() {
    if (!list_ || list_->topLevelItemCount() == 0) return;
    const QString id = selectedId();
    // A refusal comes before the question.
    if (!ReportIfFailed(window_, store_.checkWritable())) return;
    if (!ConfirmDeletion(window_, QStringLiteral("确认要删除此条备案记录吗?"))) return;
    if (!ReportIfFailed(window_, store_.remove({id}))) return;
    reload();
    Inform(window_, QStringLiteral("删除成功!"));
}

void FilingListPanel::checkAll() {
    if (list_) CheckAllItems(list_, true);
}

void FilingListPanel::checkNone() {
    if (list_) CheckAllItems(list_, false);
}

void FilingListPanel::invertChecks() {
    if (list_) InvertChecks(list_);
}

void FilingListPanel::deleteChecked() {
    if (!list_) return;
    // Nothing to confirm when nothing can be deleted.
    if (!ReportIfFailed(window_, store_.checkWritable())) return;
    if (!ConfirmDeletion(window_,
                         QStringLiteral("确认要删除所有选中记录备案记录吗?删除将不可恢复!")))
        return;
    // The list stays as it is during the deletion and is rebuilt once at the end.
    QStringList ids;
    const int count = list_->topLevelItemCount();
    for (int row = 1; row <= count; ++row)
        if (IsItemChecked(list_, row)) ids << list_->topLevelItem(row - 1)->text(kIdColumn);
    const DbResult r = store_.remove(ids);
    // After a failure part of the rows may be gone already: the list must show what is left.
    reload();
    if (!ReportIfFailed(window_, r)) return;
    Inform(window_, QStringLiteral("删除成功!"));
}

void FilingListPanel::openEditor(const QString& recordId) {
    RecordEditorDialog editor(recordId, window_, store_);
    if (editor.loadFailed()) return;
    connect(&editor, &RecordEditorDialog::recordSaved, this, &FilingListPanel::reload);
    editor.exec();
}

void FilingListPanel::letInputThrough() {
    QCoreApplication::processEvents();
}

QString FilingListPanel::selectedId() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    const QTreeWidgetItem* row = selected.isEmpty() ? list_->currentItem() : selected.first();
    if (!row) row = list_->topLevelItem(0);
    return row->text(kIdColumn);
}

}  // namespace zelvarin
