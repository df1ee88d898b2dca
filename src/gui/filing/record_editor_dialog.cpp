/*
 * A modal editor for one filing record, built from 16 boxes. Box i shows stored column i + 1;
 * column 0 is the record's id. The constructor builds the boxes and loads them: an empty id opens
 * in add mode, any other id loads that record for editing. Save rejects a read-only table, then
 * empty or malformed IP and MAC, then duplicates, and only then writes. A successful write turns
 * the editor into an edit of the saved record and emits recordSaved. Leaving the IP or MAC box
 * checks its text at once.
 */
#include "gui/filing/record_editor_dialog.h"

#include "core/filing/record_rules.h"
#include "gui/filing/db_failure_box.h"
#include "gui/filing/record_editor_names.h"
#include "gui/widgets/prompter.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

// A label's index is its box's index, and one less than the box's stored column.
const char* const kLabels[RecordEditorDialog::kBoxCount] = {"IP 地址",
                                                            "MAC地址",
                                                            "房间号",
                                                            "使用部门",
                                                            "责任人",
                                                            "网络接口号",
                                                            "计算机名",
                                                            "工作组名",
                                                            "操作系统",
                                                            "杀毒软件名称及版本",
                                                            "ARP防火墙名称及版本",
                                                            "是否联网",
                                                            "用途",
                                                            "联系人",
                                                            "联系电话",
                                                            "备    注"};

constexpr int kIpBox = 0;
constexpr int kMacBox = 1;
// The port box is read-only but still saved: write copies every box, so a loaded value is written
// back unchanged.
constexpr int kPortBox = 5;  // network port number: shown, never typed into
constexpr int kRemarkBox = 15;
// Box i < 9 goes to row i, label in grid column 0 and box in column 1. Box i >= 9 goes to row i -
// 9, in columns 2 and 3. For example, box 12 lands in row 3, and the remark box 15 in row 6.
constexpr int kLeftColumnRows = 9;  // boxes 0..8 on the left, 9..15 on the right

const QString kBadIp = QStringLiteral("无效的IP地址.");
const QString kBadMac = QStringLiteral("无效的MAC地址!须符合“00-0A-E4-20-53-57”格式");

}  // namespace

RecordEditorDialog::RecordEditorDialog(const QString& recordId, QWidget* parent, FilingStore& store)
    : QDialog(parent), store_(store), recordId_(recordId) {
    setObjectName(QString::fromLatin1(names::kRecordEditor));
    setWindowTitle(QStringLiteral("添加修改备案信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    buildControls();
    load();
}

void RecordEditorDialog::buildControls() {
    auto* grid = new QGridLayout;
    for (int i = 0; i < kBoxCount; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kLabels[i]), this);
        label->setObjectName(names::RecordBoxLabel(i));
        QWidget* box;
        if (i == kRemarkBox) {
            auto* remark = new QPlainTextEdit(this);
            remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            remark->setTabChangesFocus(true);
            box = remark;
        } else {
            auto* line = new QLineEdit(this);
            line->setReadOnly(i == kPortBox);
            line->setMinimumWidth(170);
            box = line;
        }
        box->setObjectName(names::RecordBox(i));
        label->setBuddy(box);
        boxes_[i] = box;
        const bool left = i < kLeftColumnRows;
        const int row = left ? i : i - kLeftColumnRows;
        const int column = left ? 0 : 2;
        grid->addWidget(label, row, column);
        if (i == kRemarkBox)
            grid->addWidget(box, row, column + 1, kLeftColumnRows - row, 1);
        else
            grid->addWidget(box, row, column + 1);
    }
    // Only these two boxes are watched; eventFilter runs their checks when focus leaves them.
    boxes_[kIpBox]->installEventFilter(this);
    boxes_[kMacBox]->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The buttons are laid out 添加, 保存, 退出 from left to right. Index is the slot in made: 0 save, 1
    // exit, 2 add. The connections below go by slot, not by position.
    const struct {
        int index;
        const char* name;
        const char* caption;
    } order[] = {{2, names::kRecordAddButton, "添加"},
                 {0, names::kRecordSaveButton, "保存"},
                 {1, names::kRecordExitButton, "退出"}};
    QPushButton* made[3] = {};
    for (const auto& b : order) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        // Enter in a box must not press a button: only a click saves or clears.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
        made[b.index] = button;
    }
    buttons->addStretch();
    connect(made[0], &QPushButton::clicked, this, &RecordEditorDialog::save);
    connect(made[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(made[2], &QPushButton::clicked, this, &RecordEditorDialog::startAdding);

    // Tab runs through boxes 0 to 15, then the buttons in their on-screen order.
    for (int i = 1; i < kBoxCount; ++i) setTabOrder(boxes_[i - 1], boxes_[i]);
    setTabOrder(boxes_[kBoxCount - 1], made[2]);
    setTabOrder(made[2], made[0]);
    setTabOrder(made[0], made[1]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString RecordEditorDialog::boxText(int index) const {
    // Only the remark box is a QPlainTextEdit, so every other index is a QLineEdit and the
    // static_cast holds.
    if (auto* line = qobject_cast<QLineEdit*>(boxes_[index])) return line->text();
    return static_cast<QPlainTextEdit*>(boxes_[index])->toPlainText();
}

void RecordEditorDialog::setBoxText(int index, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(boxes_[index]))
        line->setText(text);
    else
        static_cast<QPlainTextEdit*>(boxes_[index])->setPlainText(text);
}

void RecordEditorDialog::clearBoxes() {
    for (int i = 0; i < kBoxCount; ++i) setBoxText(i, QString());
}

// The original IP and MAC are taken after the boxes are filled, so duplicate checks compare
// against the loaded values. In add mode they are empty, and after a failed load they are empty
// too.
void RecordEditorDialog::load() {
    clearBoxes();
    if (!recordId_.isEmpty()) {
        addMode_ = false;
        setWindowTitle(QStringLiteral("修改备案信息"));
        FilingRecord record;
        const DbResult r = store_.record(recordId_, record);
        if (r) {
            // Box 0, the IP, receives column 1, and box 15, the remark, receives column 16.
            for (int i = 0; i < kBoxCount; ++i) setBoxText(i, record.values[i + 1]);
            loaded_ = record;
        }
        // The dialog is still being constructed and is not shown, so the message is parented to
        // its owner. A failed load leaves the boxes empty, and save is then blocked in edit mode.
        loadFailed_ = !ReportIfFailed(parentWidget(), r);
    } else {
        setWindowTitle(QStringLiteral("添加备案信息"));
        addMode_ = true;
    }
    originalIp_ = boxText(kIpBox);
    originalMac_ = boxText(kMacBox);
}

// recordId_, loaded_ and the originals stay as they were. In add mode that is harmless: both
// duplicate lookups run, any match counts, and write does not set the id.
void RecordEditorDialog::startAdding() {
    clearBoxes();
    addMode_ = true;
}

void RecordEditorDialog::refuse(int box, const QString& text, const QString& title) {
    CurrentPrompter().message(this, text, title, Prompter::Icon::Warning);
    // Focus returns to the box that was refused.
    boxes_[box]->setFocus(Qt::OtherFocusReason);
}

void RecordEditorDialog::save() {
    // Empty boxes in place of a record that never loaded would blank it.
    if (loadFailed_ && !addMode_) return;
    // A table that can only be read is refused before the boxes are judged.
    if (!ReportIfFailed(this, store_.checkWritable())) return;
    // Emptiness is tested before format, so a blank IP gets the "cannot be empty" message rather
    // than "invalid".
    for (int box : {kIpBox, kMacBox}) {
        if (TrimBlanks(boxText(box)).isEmpty()) {
            refuse(box, QStringLiteral("IP地址和MAC地址不能为空！"), QStringLiteral("错误提示"));
            return;
        }
    }
    if (!IsValidIpText(boxText(kIpBox))) {
        refuse(kIpBox, kBadIp, QStringLiteral("错误"));
        return;
    }
    if (!IsValidMacText(boxText(kMacBox))) {
        refuse(kMacBox, kBadMac, QStringLiteral("错误"));
        return;
    }
    // The MAC is normalized into its box before the lookup, so the duplicate check and the stored
    // value both use the normalized text.
    setBoxText(kMacBox, NormalizedMacText(boxText(kMacBox)));
    const QString ip = TrimBlanks(boxText(kIpBox));
    const QString mac = TrimBlanks(boxText(kMacBox));
    if (!refuseDuplicates(ip, mac)) return;
    // The result is not needed here: write has already reported any failure.
    write();
}

// In add mode both addresses are looked up; in edit mode only a value that changed, compared
// without regard to case as the lookups are, and the record being edited never counts as its
// own duplicate. True when the save may go on.
bool RecordEditorDialog::refuseDuplicates(const QString& ip, const QString& mac) {
    const auto changed = [](const QString& now, const QString& original) {
        return now.compare(TrimBlanks(original), Qt::CaseInsensitive) != 0;
    };
    const struct {
        bool run;
        bool byIp;
        QString message;
    } checks[] = {
        {addMode_ || changed(ip, originalIp_), true,
         QStringLiteral("备案表中已存在[") + ip + QStringLiteral("]此IP")},
        {addMode_ || changed(mac, originalMac_), false,
         QStringLiteral("备案表中已存在[") + mac + QStringLiteral("]此MAC")},
    };
    for (const auto& check : checks) {
        if (!check.run) continue;
        QVector<FilingRecord> found;
        const DbResult r =
            check.byIp ? store_.recordsByIp(ip, found) : store_.recordsByMac(mac, found);
        // If the lookup itself fails, ReportIfFailed shows that failure and the duplicate message
        // is skipped. If the lookup succeeds but finds another record, only the duplicate message
        // appears. Either way the save stops.
        if (!r || hasOtherRecord(found)) {
            if (ReportIfFailed(this, r))
                CurrentPrompter().message(this, check.message, QStringLiteral("提示"),
                                          Prompter::Icon::Warning);
            return false;
        }
    }
    return true;
}

bool RecordEditorDialog::hasOtherRecord(const QVector<FilingRecord>& found) const {
    // In add mode any match is a duplicate. In edit mode only a match with a different id counts.
    for (const FilingRecord& record : found)
        if (addMode_ || record.id() != recordId_) return true;
    return false;
}

bool RecordEditorDialog::write() {
    FilingRecord record;
    // In add mode column 0 is left unset here.
    if (!addMode_) record.values[0] = recordId_;
    // Box k - 1 goes to column k, trimmed, so box 0 becomes column 1.
    for (int k = 1; k <= kBoxCount; ++k) record.values[k] = TrimBlanks(boxText(k - 1));
    // Someone else's change since the record was loaded is never written over.
    if (!ReportIfFailed(this, addMode_ ? store_.add(record) : store_.update(loaded_, record)))
        return false;
    // The editor now edits what it just saved. A second 保存 updates this record instead of adding
    // another, and loaded_ becomes the base for that update.
    loaded_ = record;
    recordId_ = record.id();
    originalIp_ = record.ip();
    originalMac_ = record.mac();
    addMode_ = false;
    CurrentPrompter().message(this, QStringLiteral("保存成功！"), QStringLiteral("操作成功"),
                              Prompter::Icon::Information);
    // FilingListPanel::openEditor connects this signal to its reload, so the list is rebuilt while
    // the editor stays open.
    emit recordSaved();
    return true;
}

void RecordEditorDialog::checkIpBox() {
    // This only warns: focus is not pulled back and the text is left as typed.
    if (!IsValidIpText(boxText(kIpBox)))
        CurrentPrompter().message(this, kBadIp, QStringLiteral("错误"), Prompter::Icon::Warning);
}

// Valid text is rewritten in its normalized form at once; invalid text is only warned about.
void RecordEditorDialog::checkMacBox() {
    const QString text = boxText(kMacBox);
    if (IsValidMacText(text))
        setBoxText(kMacBox, NormalizedMacText(text));
    else
        CurrentPrompter().message(this, kBadMac, QStringLiteral("错误"), Prompter::Icon::Warning);
}

bool RecordEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        (watched == boxes_[kIpBox] || watched == boxes_[kMacBox])) {
        // Only focus-out events reach this cast, so it matches the event's type.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows, opening a menu or closing the editor is not leaving the box.
        if (isVisible() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason) {
            if (watched == boxes_[kIpBox])
                checkIpBox();
            else
                checkMacBox();
        }
    }
    // The event is never consumed, so focus still moves on after a warning.
    return QDialog::eventFilter(watched, event);
}

void RecordEditorDialog::keyPressEvent(QKeyEvent* event) {
    // The editor closes by 退出 or its close box only; Escape must not drop typed text.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Every key other than Escape keeps QDialog's handling.
    QDialog::keyPressEvent(event);
}

}  // namespace zelvarin
