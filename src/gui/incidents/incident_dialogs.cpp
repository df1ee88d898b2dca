/*
 * Builds the memory dialogs: an ignore-rule editor filled in from an incident, the sightings of
 * one MAC and one IP, and the latest change per range. Each dialog reads through its own read-only
 * MemoryReader. If the store cannot be opened or has no schema, the lists stay empty.
 */
#include "gui/incidents/incident_dialogs.h"

#include "core/filing/database.h"
#include "core/memory/memory_database.h"
#include "core/memory/memory_json.h"
#include "core/memory/memory_rules.h"
#include "gui/incidents/incident_texts.h"
#include "gui/incidents/incidents_names.h"
#include "gui/widgets/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

// Names a widget by a Latin-1 literal and returns it, so a widget is made and named in one
// expression.
template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A flat list that sorts by column and sizes each column to its contents.
QTreeWidget* List(QWidget* parent, const char* name, const QStringList& headers) {
    auto* list = Named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->setSortingEnabled(true);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

// Adds one row per sighting in the given order; the list's sorting then orders them, with times
// shown through ReadableTime.
void FillSightings(QTreeWidget* list, const QVector<Sighting>& sightings) {
    for (const Sighting& s : sightings)
        new QTreeWidgetItem(list, {s.ip, s.mac, s.name, s.workgroup, ReadableTime(s.firstSeen),
                                   ReadableTime(s.lastSeen), QString::number(s.timesSeen)});
}

// The memory of the window's database, read only; empty where nothing was recorded yet.
class MemoryReader {
  public:
    // The open result is kept rather than reported. usable() also needs the schema, so a database
    // without memory tables reads as empty.
    MemoryReader() { result_ = conn_.openForReading(DatabasePath()); }
    bool usable() const { return result_.ok() && conn_.store().hasSchema(); }
    MemoryStore store() const { return conn_.store(); }

  private:
    MemoryConnection conn_;
    DbResult result_;
};

QDialogButtonBox* CloseButton(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// The incident is copied into from_, so prefill and accept can use it after the caller's value is
// gone.
IgnoreRuleDialog::IgnoreRuleDialog(const Incident& from, QWidget* parent)
    : QDialog(parent), from_(from) {
    using namespace names;
    setObjectName(QString::fromLatin1(kIgnoreRuleDialog));
    setWindowTitle(QStringLiteral("忽略规则"));
    matchCombo_ = Named(new QComboBox(this), kIgnoreMatchCombo);
    matchCombo_->addItems({QStringLiteral("MAC地址"), QStringLiteral("MAC前缀"),
                           QStringLiteral("IP地址"), QStringLiteral("IP范围")});
    firstEdit_ = Named(new QLineEdit(this), kIgnoreFirstEdit);
    lastEdit_ = Named(new QLineEdit(this), kIgnoreLastEdit);
    kindCheck_ =
        Named(new QCheckBox(QStringLiteral("仅限此类事件：") + IncidentKindText(from.kind), this),
              kIgnoreKindCheck);
    untilCheck_ = Named(new QCheckBox(QStringLiteral("有效期至"), this), kIgnoreUntilCheck);
    // The expiry date starts one week from today and stays disabled until 有效期至 is ticked.
    untilDate_ = Named(new QDateEdit(QDate::currentDate().addDays(7), this), kIgnoreUntilDate);
    untilDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    untilDate_->setCalendarPopup(true);
    untilDate_->setEnabled(false);
    noteEdit_ = Named(new QLineEdit(this), kIgnoreNoteEdit);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("匹配："), matchCombo_);
    form->addRow(QStringLiteral("值："), firstEdit_);
    form->addRow(QStringLiteral("至（IP范围）："), lastEdit_);
    form->addRow(kindCheck_);
    form->addRow(untilCheck_, untilDate_);
    form->addRow(QStringLiteral("备注："), noteEdit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &IgnoreRuleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(untilCheck_, &QCheckBox::toggled, untilDate_, &QWidget::setEnabled);
    // Every change of match kind rewrites the value fields from the incident.
    connect(matchCombo_, &QComboBox::currentIndexChanged, this, &IgnoreRuleDialog::prefill);
    // A MAC where the incident has one, else its address.
    matchCombo_->setCurrentIndex(from.mac.isEmpty() ? 2 : 0);
    // Called directly: addItems already made index 0 current, so setCurrentIndex(0) emits no
    // currentIndexChanged.
    prefill();
}

// Combo indexes are 0 MAC, 1 MAC prefix, 2 IP and 3 IP range, and only the range enables the
// second field. The prefix is the first 8 characters: "00:1A:2B:3C:4D:5E" gives "00:1A:2B". A
// range starts and ends at the incident's IP.
void IgnoreRuleDialog::prefill() {
    const int match = matchCombo_->currentIndex();
    lastEdit_->setEnabled(match == 3);
    switch (match) {
        case 0:
            firstEdit_->setText(from_.mac);
            break;
        case 1:
            firstEdit_->setText(from_.mac.left(8));
            break;
        default:
            firstEdit_->setText(from_.ip);
            // Any other choice clears the second field, so accept reads no stale end address.
            lastEdit_->setText(match == 3 ? from_.ip : QString());
            break;
    }
}

void IgnoreRuleDialog::accept() {
    IgnoreRule rule;
    // The combo index is cast straight to IgnoreMatch, so the order of the items has to follow
    // that enum's values.
    rule.match = static_cast<IgnoreMatch>(matchCombo_->currentIndex());
    rule.first = firstEdit_->text();
    rule.last = lastEdit_->text();
    // Kind and expiry stay unset unless their boxes are ticked, and the date is stored as ISO
    // yyyy-MM-dd text.
    if (kindCheck_->isChecked()) rule.kind = from_.kind;
    if (untilCheck_->isChecked()) rule.until = untilDate_->date().toString(Qt::ISODate);
    rule.note = noteEdit_->text();
    QString error;
    auto checked = CheckedIgnoreRule(rule, error);
    // If the rule is refused, the warning shows and the dialog stays open with the input kept;
    // rule_ is set only on success.
    if (!checked) {
        CurrentPrompter().message(this, error, QStringLiteral("错误"), Prompter::Icon::Warning);
        return;
    }
    rule_ = *checked;
    QDialog::accept();
}

// Shows the IPs one MAC has used and the MACs seen on one IP. An empty MAC leaves the first list
// empty without a query.
HistoryDialog::HistoryDialog(const QString& ip, const QString& mac, QWidget* parent)
    : QDialog(parent) {
    using namespace names;
    setObjectName(QString::fromLatin1(kHistoryDialog));
    setWindowTitle(QStringLiteral("历史"));
    resize(760, 420);
    const QStringList headers{QStringLiteral("IP地址"),   QStringLiteral("MAC地址"),
                              QStringLiteral("计算机名"), QStringLiteral("工作组"),
                              QStringLiteral("首次发现"), QStringLiteral("最近发现"),
                              QStringLiteral("次数")};
    auto* byMac = List(this, kMacHistoryList, headers);
    auto* byIp = List(this, kIpHistoryList, headers);
    MemoryReader reader;
    if (reader.usable()) {
        QVector<Sighting> sightings;
        if (!mac.isEmpty() && reader.store().historyOfMac(mac, sightings))
            FillSightings(byMac, sightings);
        // The IP history is queried even if the MAC query failed, and each list fills only after a
        // successful read.
        if (reader.store().historyOfIp(ip, sightings)) FillSightings(byIp, sightings);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("MAC地址 %1 用过的IP地址：").arg(mac), this));
    layout->addWidget(byMac);
    layout->addWidget(new QLabel(QStringLiteral("IP地址 %1 上出现过的MAC地址：").arg(ip), this));
    layout->addWidget(byIp);
    layout->addWidget(CloseButton(this));
}

// One row per RunChange from latestChanges, described by ChangeText; the list stays empty if the
// memory cannot be read.
ChangesDialog::ChangesDialog(QWidget* parent) : QDialog(parent) {
    using namespace names;
    setObjectName(QString::fromLatin1(kChangesDialog));
    setWindowTitle(QStringLiteral("变化"));
    resize(640, 360);
    auto* list = List(this, kChangesList,
                      {QStringLiteral("范围"), QStringLiteral("时间"), QStringLiteral("变化")});
    MemoryReader reader;
    QVector<RunChange> changes;
    if (reader.usable() && reader.store().latestChanges(changes))
        for (const RunChange& c : changes)
            new QTreeWidgetItem(list, {c.rangeKey, ReadableTime(c.at), ChangeText(c)});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("每个范围最近两次扫描之间的变化："), this));
    layout->addWidget(list);
    layout->addWidget(CloseButton(this));
}

}  // namespace zelvarin
