/*
 * Builds the 监控范围 dialog as a table. Its first row mirrors the window's range and cannot be
 * edited; the further ranges read from the settings follow, each with a combo box for its scan
 * method. Adding and removing change only the further rows. Accepting checks them all, saves them
 * to the settings in table order and closes, while a fault keeps the dialog open. Prefixes carry a
 * trailing dot in MonitorRange and are shown without it.
 */
#include "gui/monitor/monitor_ranges_dialog.h"

#include "core/scan/scan_text.h"
#include "gui/monitor/monitor_ranges_names.h"
#include "gui/widgets/prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

enum Column { kPrefixColumn, kFirstColumn, kLastColumn, kMethodColumn };
// The order of the method combo box's entries; each entry's data is the enum's int value, which
// checkedRows reads back.
constexpr ScanMethod kMethods[] = {ScanMethod::Udp137, ScanMethod::Arp, ScanMethod::NetBios};

// A chosen method not in kMethods leaves the first entry current, since the first addItem on an
// empty combo box makes index 0 current.
QComboBox* MethodChooser(ScanMethod chosen) {
    auto* combo = new QComboBox;
    for (ScanMethod m : kMethods) {
        combo->addItem(ScanMethodCaption(m), int(m));
        if (m == chosen) combo->setCurrentIndex(combo->count() - 1);
    }
    return combo;
}

}  // namespace

// windowPrefix_ is the window's first three fields joined with dots, e.g. 192, 168 and 1 give
// 192.168.1; fields 3 and 4 fill the start and end cells.
MonitorRangesDialog::MonitorRangesDialog(const RangeFields& window, ScanMethod method,
                                         QWidget* parent)
    : QDialog(parent), windowPrefix_(window[0] + u'.' + window[1] + u'.' + window[2]) {
    using namespace names;
    setObjectName(QString::fromLatin1(kMonitorRangesDialog));
    setWindowTitle(QStringLiteral("监控范围"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("自动监视时依次扫描以下范围，扫描结果合并后统一比较。\n"
                                           "第一行是主界面中的扫描范围，请在主界面中修改。"),
                            this);
    layout->addWidget(note);

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QString::fromLatin1(kMonitorRangesTable));
    table_->setHorizontalHeaderLabels({QStringLiteral("IP段"), QStringLiteral("起始"),
                                       QStringLiteral("结束"), QStringLiteral("扫描方式")});
    table_->verticalHeader()->setVisible(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(kMethodColumn, QHeaderView::Stretch);
    layout->addWidget(table_);

    // The window's range: shown as its fields stand, neither editable nor removable here.
    table_->insertRow(0);
    const QStringList own = {windowPrefix_, window[3], window[4], ScanMethodCaption(method)};
    for (int c = 0; c < own.size(); ++c) {
        auto* item = new QTableWidgetItem(own[c]);
        // Only enabled, so neither editable nor selectable, and painted in the window colour to
        // set it apart from the further rows.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().brush(QPalette::Window));
        item->setToolTip(QStringLiteral("主界面中的扫描范围"));
        table_->setItem(0, c, item);
    }
    // Further rows follow in the order the settings return them.
    for (const MonitorRange& r : ReadExtraRanges(QSettings())) appendRow(r);

    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("添加"), this);
    add->setObjectName(QString::fromLatin1(kMonitorRangesAdd));
    removeButton_ = new QPushButton(QStringLiteral("删除"), this);
    removeButton_->setObjectName(QString::fromLatin1(kMonitorRangesRemove));
    rowButtons->addWidget(add);
    rowButtons->addWidget(removeButton_);
    rowButtons->addStretch();
    layout->addLayout(rowButtons);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QString::fromLatin1(kMonitorRangesButtons));
    layout->addWidget(buttons);

    connect(add, &QPushButton::clicked, this, &MonitorRangesDialog::addRange);
    connect(removeButton_, &QPushButton::clicked, this, &MonitorRangesDialog::removeRange);
    connect(table_, &QTableWidget::currentCellChanged, this, &MonitorRangesDialog::updateRemove);
    connect(buttons, &QDialogButtonBox::accepted, this, &MonitorRangesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once so the button starts in step with the current row before any cell is chosen.
    updateRemove();
    resize(520, 300);
}

void MonitorRangesDialog::appendRow(const MonitorRange& range) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    // The stored prefix ends with a dot that the cell leaves out, e.g. 10.0.0. shows as 10.0.0.
    table_->setItem(row, kPrefixColumn, new QTableWidgetItem(range.prefix.chopped(1)));
    table_->setItem(row, kFirstColumn, new QTableWidgetItem(QString::number(range.first)));
    table_->setItem(row, kLastColumn, new QTableWidgetItem(QString::number(range.last)));
    table_->setCellWidget(row, kMethodColumn, MethodChooser(range.method));
}

void MonitorRangesDialog::addRange() {
    // A new range starts from the window's segment, the most likely neighbour of the next one.
    MonitorRange range;
    // Given a trailing dot so that appendRow's chop leaves exactly windowPrefix_ in the cell.
    range.prefix = windowPrefix_ + u'.';
    appendRow(range);
    const int row = table_->rowCount() - 1;
    table_->setCurrentCell(row, kPrefixColumn);
    // Opens the new prefix cell for typing at once.
    table_->editItem(table_->item(row, kPrefixColumn));
}

void MonitorRangesDialog::removeRange() {
    const int row = table_->currentRow();
    // Row 0 is the window's range and is never removed; no current row (-1) does nothing either.
    if (row > 0) table_->removeRow(row);
    updateRemove();
}

void MonitorRangesDialog::updateRemove() {
    // Enabled only while a further row is current; row 0 or no current row (-1) disables it.
    removeButton_->setEnabled(table_->currentRow() > 0);
}

QVector<MonitorRangeCheck> MonitorRangesDialog::checkedRows() const {
    QVector<MonitorRangeCheck> rows;
    const auto text = [this](int row, int column) {
        const QTableWidgetItem* item = table_->item(row, column);
        // A cell without an item counts as empty text and goes to the range check as such.
        return item ? item->text() : QString();
    };
    // Starts at 1: the window's row is neither judged nor saved.
    for (int row = 1; row < table_->rowCount(); ++row) {
        const auto* method = qobject_cast<QComboBox*>(table_->cellWidget(row, kMethodColumn));
        rows.append(CheckMonitorRange(text(row, kPrefixColumn), text(row, kFirstColumn),
                                      text(row, kLastColumn),
                                      ScanMethod(method->currentData().toInt())));
    }
    return rows;
}

void MonitorRangesDialog::accept() {
    const QVector<MonitorRangeCheck> rows = checkedRows();
    // A non-empty fault is the message shown; nothing is saved and the dialog stays open.
    const QString fault = CheckMonitorRangeList(rows, 2);
    if (!fault.isEmpty()) {
        CurrentPrompter().message(this, fault, QStringLiteral("错误"), Prompter::Icon::Warning);
        return;
    }
    QVector<MonitorRange> ranges;
    for (const MonitorRangeCheck& r : rows) ranges.append(r.range);
    QSettings settings;
    // Writes the accepted ranges in table order.
    WriteExtraRanges(settings, ranges);
    QDialog::accept();
}

void OpenMonitorRanges(QWidget* window, const RangeFields& fields, ScanMethod method) {
    auto* dialog = new MonitorRangesDialog(fields, method, window);
    // Deleted on close, so each call builds a fresh dialog; open() shows it window-modal and
    // returns at once.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace zelvarin
