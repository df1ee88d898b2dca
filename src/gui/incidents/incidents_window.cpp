/*
 * Shows up to one page of incidents from the filing database in a sortable list and turns each
 * button into a store call or a dialog. Every action opens its own MemoryConnection on
 * DatabasePath(), writes, then calls reload, which rebuilds incidents_ and the list from scratch.
 * Each row finds its incident through an index kept in the kind column's user data, so re-sorting
 * never breaks the link. When a recorder is given, it triggers reload after each recorded run and
 * supplies its last failure for the problem label.
 */
#include "gui/incidents/incidents_window.h"

#include "core/filing/database.h"
#include "core/memory/memory_database.h"
#include "core/memory/memory_json.h"
#include "gui/filing/record_editor_dialog.h"
#include "gui/incidents/incident_dialogs.h"
#include "gui/incidents/incident_texts.h"
#include "gui/incidents/incidents_names.h"
#include "gui/incidents/memory_recorder.h"
#include "gui/widgets/prompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

// The first page: enough for any screen, quick on a database with years of history.
constexpr int kPageSize = 1000;

// The order matches the header labels set in the constructor; kKind also carries each row's index
// into incidents_.
enum Column { kKind, kIp, kMac, kFiled, kFirstSeen, kLastSeen, kTimes, kState, kNote };

// Sorts the count column as a number.
class IncidentItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Text comparison would put "10" before "9"; parsing the count column as a number puts 9
    // first. Every other column keeps the base text comparison.
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item not yet in a tree falls back to column 0, which compares by text.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == kTimes) return text(column).toLongLong() < other.text(column).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

// The object name lets tests and style sheets find the button by the names in incidents_names.h.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

IncidentsWindow::IncidentsWindow(MemoryRecorder* recorder, QWidget* parent)
    : QDialog(parent), recorder_(recorder) {
    using namespace names;
    setObjectName(QString::fromLatin1(kIncidentsWindow));
    setWindowTitle(QStringLiteral("事件"));
    // The window frees itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 420);

    filterCombo_ = new QComboBox(this);
    filterCombo_->setObjectName(QString::fromLatin1(kIncidentFilterCombo));
    filterCombo_->addItems(
        {QStringLiteral("未处理"), QStringLiteral("已确认"), QStringLiteral("全部")});
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName(QString::fromLatin1(kIncidentProblemLabel));
    problemLabel_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QString::fromLatin1(kIncidentList));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(
        {QStringLiteral("类型"), QStringLiteral("IP地址"), QStringLiteral("MAC地址"),
         QStringLiteral("备案"), QStringLiteral("首次发现"), QStringLiteral("最近发现"),
         QStringLiteral("次数"), QStringLiteral("状态"), QStringLiteral("备注")});
    list_->setSortingEnabled(true);
    // Rows seen most recently come first until the user clicks another header.
    list_->sortByColumn(kLastSeen, Qt::DescendingOrder);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    noteEdit_ = new QLineEdit(this);
    noteEdit_->setObjectName(QString::fromLatin1(kIncidentNoteEdit));
    auto* acknowledge = Button(this, kAcknowledgeButton, QStringLiteral("确认"));
    auto* file = Button(this, kFileIncidentButton, QStringLiteral("备案"));
    auto* ignore = Button(this, kIgnoreRuleButton, QStringLiteral("忽略规则..."));
    auto* history = Button(this, kHistoryButton, QStringLiteral("历史"));
    auto* changes = Button(this, kChangesButton, QStringLiteral("变化"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("显示："), this));
    top->addWidget(filterCombo_);
    top->addWidget(problemLabel_, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("备注："), this));
    actions->addWidget(noteEdit_, 1);
    for (QPushButton* b : {acknowledge, file, ignore, history, changes}) actions->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(actions);

    // Changing the filter reruns the query; reload reads the combo's index to choose the filter.
    connect(filterCombo_, &QComboBox::currentIndexChanged, this, &IncidentsWindow::reload);
    connect(acknowledge, &QPushButton::clicked, this, &IncidentsWindow::acknowledgeSelected);
    connect(file, &QPushButton::clicked, this, &IncidentsWindow::fileSelected);
    connect(ignore, &QPushButton::clicked, this, &IncidentsWindow::makeIgnoreRule);
    connect(history, &QPushButton::clicked, this, &IncidentsWindow::showHistory);
    connect(changes, &QPushButton::clicked, this, &IncidentsWindow::showChanges);
    // Without a recorder, the list refreshes only on filter changes and after this window's own
    // actions.
    if (recorder_) connect(recorder_, &MemoryRecorder::recorded, this, &IncidentsWindow::reload);
    reload();
}

void IncidentsWindow::reload() {
    // Index 0 maps to Open, 1 to Acknowledged, and any other index, here 2 (全部), to All.
    const IncidentFilter filter = filterCombo_->currentIndex() == 0   ? IncidentFilter::Open
                                  : filterCombo_->currentIndex() == 1 ? IncidentFilter::Acknowledged
                                                                      : IncidentFilter::All;
    // Cleared before the query, so a failed read leaves an empty list and not the previous rows.
    incidents_.clear();
    MemoryConnection conn;
    DbResult r = conn.openForReading(DatabasePath());
    // A database without the memory schema yields no incidents and no problem text, because r
    // stays a success. At most kPageSize rows are read.
    if (r && conn.store().hasSchema()) r = conn.store().incidents(filter, incidents_, kPageSize);
    QString problem = r ? QString() : r.description();
    // A database error takes precedence; the recorder's failure is shown only when reading
    // succeeded.
    if (problem.isEmpty() && recorder_ && !recorder_->lastProblem().isEmpty())
        problem = QStringLiteral("扫描结果未记录：") + recorder_->lastProblem();
    problemLabel_->setText(problem);

    // Sorting is off while filling, so rows are not re-sorted as each is added; re-enabling it
    // sorts once by the current column.
    list_->setSortingEnabled(false);
    list_->clear();
    for (qsizetype i = 0; i < incidents_.size(); ++i) {
        const Incident& in = incidents_.at(i);
        auto* item = new IncidentItem(list_);
        item->setText(kKind, IncidentKindText(in.kind));
        item->setText(kIp, in.ip);
        item->setText(kMac, in.mac);
        item->setText(kFiled, in.filed);
        item->setText(kFirstSeen, ReadableTime(in.firstSeen));
        item->setText(kLastSeen, ReadableTime(in.lastSeen));
        item->setText(kTimes, QString::number(in.timesSeen));
        item->setText(kState, IncidentStateText(in));
        item->setText(kNote, in.note);
        // The index into incidents_ travels with the row, so sorting may move rows freely.
        item->setData(kKind, Qt::UserRole, qlonglong(i));
    }
    list_->setSortingEnabled(true);
}

QVector<Incident> IncidentsWindow::shownIncidents() const {
    QVector<Incident> out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        out.append(incidents_.at(list_->topLevelItem(i)->data(kKind, Qt::UserRole).toLongLong()));
    return out;
}

// Copies the current row's incident into the argument, or tells the user to pick one and returns
// false.
bool IncidentsWindow::selected(Incident& incident) {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) {
        CurrentPrompter().message(this, QStringLiteral("请先选择一个事件。"),
                                  QStringLiteral("提示"), Prompter::Icon::Information);
        return false;
    }
    incident = incidents_.at(item->data(kKind, Qt::UserRole).toLongLong());
    return true;
}

void IncidentsWindow::fail(const QString& text) {
    CurrentPrompter().message(this, text, QStringLiteral("错误"), Prompter::Icon::Warning);
}

void IncidentsWindow::acknowledgeSelected() {
    Incident incident;
    if (!selected(incident)) return;
    MemoryConnection conn;
    DbResult r = conn.openForRecording(DatabasePath());
    if (r) r = conn.store().acknowledge(incident.id, noteEdit_->text());
    if (!r) return fail(r.description());
    // The note is cleared only after a successful acknowledgement, so a failed attempt keeps what
    // was typed.
    noteEdit_->clear();
    reload();
}

void IncidentsWindow::fileSelected() {
    Incident incident;
    if (!selected(incident)) return;
    RecordEditorDialog editor(QString(), this);
    // Box 0 receives the incident's IP and box 1 its MAC; the editor runs modally below.
    editor.setBoxText(0, incident.ip);
    editor.setBoxText(1, incident.mac);
    bool saved = false;
    // The lambda captures saved by reference, and it can only fire during exec, while saved is
    // still in scope.
    connect(&editor, &RecordEditorDialog::recordSaved, this, [&saved] { saved = true; });
    editor.exec();
    if (!saved) return;
    // Emitted before the incident is closed, so the filing list is rebuilt even if closing fails.
    emit recordFiled();
    MemoryConnection conn;
    DbResult r = conn.openForRecording(DatabasePath());
    if (r) r = conn.store().closeAsFiled(incident.id);
    if (!r) fail(r.description());
    // The reload runs even after a failure, because the record itself was filed.
    reload();
}

void IncidentsWindow::makeIgnoreRule() {
    Incident incident;
    if (!selected(incident)) return;
    IgnoreRuleDialog dialog(incident, this);
    // A cancelled dialog leaves the database untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    IgnoreRule rule = dialog.rule();
    MemoryConnection conn;
    DbResult r = conn.openForRecording(DatabasePath());
    if (r) r = conn.store().addIgnoreRule(rule);
    if (!r) return fail(r.description());
    reload();
}

void IncidentsWindow::showHistory() {
    Incident incident;
    if (!selected(incident)) return;
    // The history covers both the incident's IP and its MAC.
    HistoryDialog dialog(incident.ip, incident.mac, this);
    dialog.exec();
}

// This is the only action that needs no selected incident.
void IncidentsWindow::showChanges() {
    ChangesDialog dialog(this);
    dialog.exec();
}

}  // namespace zelvarin
