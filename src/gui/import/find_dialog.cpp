/*
 * Implements the find window and the row search it drives. FindNextInList turns the list's
 * selection into a start row and hands the cell lookup to FindNextRow. On a hit it scrolls to the
 * row, selects it and focuses the list. FindDialog keeps a target list and an includeSelected_
 * flag. searchFromFirstRow sets the flag so the first search also examines the preselected first
 * row, and findNext or a change of current item clears it, so later searches start below the
 * selection.
 */
#include "gui/import/find_dialog.h"

#include "gui/import/find_dialog_names.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/selected_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

void FocusList(QTreeWidget* list) {
    // The find window, not the list's window, is active during a search; setFocus alone would only
    // take effect once the list's window became active again.
    list->activateWindow();
    list->setFocus(Qt::OtherFocusReason);
}

}  // namespace

int FindNextInList(QTreeWidget* list, const QString& text, const FindOptions& options,
                   bool includeSelected, QWidget* messageParent) {
    const int count = list->topLevelItemCount();
    if (count == 0) return 0;
    QTreeWidgetItem* selected = SelectedListRow(list);
    // With no row selected at all, the search starts at the first row.
    int start = 0;
    // Example: with row 3 selected, start is 3 when includeSelected and 4 otherwise.
    if (selected) start = list->indexOfTopLevelItem(selected) + (includeSelected ? 0 : 1);
    const int found = FindNextRow(
        count, list->columnCount(), start,
        [list](int row, int column) { return list->topLevelItem(row)->text(column); }, text,
        options);
    // A miss leaves the selection alone but still hands the keyboard focus back to the list.
    if (found < 0) {
        CurrentPrompter().message(messageParent, QStringLiteral("已搜索指定区域!"),
                                  QStringLiteral("提示"), Prompter::Icon::Warning);
        FocusList(list);
        return 0;
    }
    QTreeWidgetItem* item = list->topLevelItem(found);
    list->scrollToItem(item);
    SelectListRow(list, item);
    FocusList(list);
    // found is 0-based, and the number returned starts at 1 so that 0 can mean no match: found 4
    // returns 5.
    return found + 1;
}

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromLatin1(names::kFindDialog));
    setWindowTitle(QStringLiteral("查找"));
    // A title bar with only a close button, a fixed size on Windows, and a place above other
    // windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowStaysOnTopHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    adjustSize();
    // Centred only after adjustSize has given the final size; with no screen it stays where it was
    // placed.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void FindDialog::buildControls() {
    text_ = new QComboBox(this);
    text_->setObjectName(QString::fromLatin1(names::kFindText));
    text_->setEditable(true);
    // The drop-down list stays empty: no history is kept.
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->setMinimumWidth(220);

    findButton_ = new QPushButton(QStringLiteral("查找下一个"), this);
    findButton_->setObjectName(QString::fromLatin1(names::kFindNextButton));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QString::fromLatin1(names::kFindCancelButton));
    for (QPushButton* b : {findButton_, cancel}) {
        // Neither button becomes the default, so Enter in the text goes only through eventFilter.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    connect(findButton_, &QPushButton::clicked, this, &FindDialog::findNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // Enter in the text searches on (see eventFilter).
    text_->lineEdit()->installEventFilter(this);
    // Enabled on opening whatever the text; from then on it follows the text.
    connect(text_, &QComboBox::editTextChanged, findButton_,
            [this](const QString& text) { findButton_->setEnabled(!text.isEmpty()); });

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    wholeCell_ = new QCheckBox(QStringLiteral("全字匹配"), frame);
    wholeCell_->setObjectName(QString::fromLatin1(names::kFindWholeCellCheck));
    caseSensitive_ = new QCheckBox(QStringLiteral("区分大小写"), frame);
    caseSensitive_->setObjectName(QString::fromLatin1(names::kFindCaseCheck));
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(wholeCell_);
    frameLayout->addSpacing(16);
    frameLayout->addWidget(caseSensitive_);
    frameLayout->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(text_, 0, 0);
    grid->addWidget(findButton_, 0, 1);
    grid->addWidget(frame, 1, 0);
    grid->addWidget(cancel, 1, 1, Qt::AlignTop);
    // The window takes the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QTreeWidget* FindDialog::target() const {
    return target_;
}

void FindDialog::searchFromFirstRow(QTreeWidget* list) {
    // Drops the watch on the previous list, so moving its selection no longer clears the flag.
    if (selectionWatch_) disconnect(selectionWatch_);
    target_ = list;
    // A null list leaves the flag false, and findNext then does nothing.
    includeSelected_ = list != nullptr;
    // The user picking another row means the next search starts below that row.
    if (list)
        selectionWatch_ = connect(list, &QTreeWidget::currentItemChanged, this,
                                  [this] { includeSelected_ = false; });
}

void FindDialog::findNext() {
    if (!target_) return;
    // Read, then cleared before the search. Only the first search after searchFromFirstRow
    // includes the selected row; every later one starts below the row the last hit selected.
    const bool includeSelected = includeSelected_;
    includeSelected_ = false;
    FindNextInList(target_, text_->currentText(),
                   {wholeCell_->isChecked(), caseSensitive_->isChecked()}, includeSelected, this);
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken here, whole: the box itself would also act on it. A disabled button (no
            // text) ignores the click.
            findButton_->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool FindDialog::event(QEvent* event) {
    // Each time the window becomes active, the text box takes the focus, so typing goes straight
    // into the search text.
    if (event->type() == QEvent::WindowActivate) text_->setFocus(Qt::ActiveWindowFocusReason);
    return QDialog::event(event);
}

}  // namespace zelvarin
