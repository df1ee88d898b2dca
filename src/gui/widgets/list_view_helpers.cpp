/*
 * Gives QTreeWidgets a flat report look and the sorting, style and check-mark operations these
 * lists share. Each list's sort column, direction, sorted flag and styles live in dynamic
 * properties on the widget itself. MakeReportList sets the first three and installs
 * ReportListDelegate, which the one-line painting, the tip for cut-off cells and grid lines rely
 * on. SortListView reorders the top-level items itself and records its column and kind in one
 * shared context that CompareListItems reads afterwards. AddListStyle only ever adds styles, each
 * set up once.
 */
#include "gui/widgets/list_view_helpers.h"

#include "core/layout/twips.h"
#include "core/lists/list_compare.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace zelvarin {

namespace {

// Dynamic property names stored on each list; a list that never went through MakeReportList reads
// 0 or false for them.
constexpr char kSortKey[] = "SortKey";
constexpr char kSortOrder[] = "SortOrder";
constexpr char kSorted[] = "Sorted";
constexpr char kListStyle[] = "ListStyle";

// The sort in progress; only one runs at a time, on the UI thread.
struct SortContext {
    // Written by SortListView and read by CompareListItems, so a compare uses the column and kind
    // of the last sort.
    int column = 0;
    int kind = kCompareNone;
} sortContext;

// A null item reads as empty text instead of failing.
QString CellText(const QTreeWidgetItem* item, int column) {
    return item ? item->text(column) : QString();
}

// Paints the cells of a report list: one line per row, whatever the text holds, thin
// lines between cells when the list asks for a grid, and the whole text of a cut-off cell
// as its tip.
class ReportListDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setGrid(bool on) { grid_ = on; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base paints the cell first; the grid is drawn on top of it.
        QStyledItemDelegate::paint(painter, option, index);
        if (!grid_) return;
        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        const QRect r = option.rect;
        // Only the right and bottom edges: a neighbouring cell draws the shared edge, so no line
        // is drawn twice.
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString full = index.data(Qt::DisplayRole).toString();
        // Returning true also for an uncut cell stops the base from showing a tip of its own.
        if (full.isEmpty() || !isCut(option, index)) {
            QToolTip::hideText();
            return true;
        }
        // The text is escaped as plain text, so "<" and "&" show as they are and line breaks are
        // kept in the tip.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(full), view,
                           view->visualRect(index));
        return true;
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A break would make the row, and with uniform heights every row, taller. The
        // delegate has already turned '\n' into a line separator.
        option->text = ShownOnOneLine(option->text);
    }

  private:
    bool isCut(const QStyleOptionViewItem& given, const QModelIndex& index) const {
        // A copy, so the caller's option is left alone; initStyleOption applies the one-line form,
        // so what is measured is what is painted.
        QStyleOptionViewItem opt = given;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        // The style keeps a margin on each side of the text (QCommonStyle's focus frame).
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
        // E.g. text 120 pixels wide, a 118-pixel text rect and a margin of 2 + 1: 120 > 118 − 6,
        // so the cell counts as cut.
        return opt.fontMetrics.horizontalAdvance(opt.text) > textRect.width() - 2 * margin;
    }

    bool grid_ = false;
};

ReportListDelegate* DelegateOf(QTreeWidget* list) {
    // Null when the list's delegate was replaced or was never a ReportListDelegate; the grid is
    // then not set.
    return dynamic_cast<ReportListDelegate*>(list->itemDelegate());
}

void GiveEmptyBoxes(QTreeWidget* list, int first, int last) {
    for (int i = first; i <= last; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // Only rows without a check state get an empty box, so marks already set are kept.
        if (item && !item->data(0, Qt::CheckStateRole).isValid())
            item->setCheckState(0, Qt::Unchecked);
    }
}

void ShowCheckBoxes(QTreeWidget* list) {
    // On an empty list `last` is −1 and the loop does not run.
    GiveEmptyBoxes(list, 0, list->topLevelItemCount() - 1);
    // Rows added later start unchecked too.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [list](const QModelIndex& parent, int first, int last) {
                         // Only top-level rows are rows of the list; inserts under an item are
                         // skipped.
                         if (!parent.isValid()) GiveEmptyBoxes(list, first, last);
                     });
}

}  // namespace

void MakeReportList(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setIconSize(QSize(16, 16));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own sorting stays off; SortListView orders the rows.
    list->setSortingEnabled(false);
    list->setTextElideMode(Qt::ElideRight);
    list->header()->setStretchLastSection(false);
    // A minimum of 0 lets a column be made as narrow as nothing.
    list->header()->setMinimumSectionSize(0);
    list->header()->setSectionsClickable(true);
    list->header()->setSectionsMovable(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setProperty(kSortKey, 0);
    list->setProperty(kSortOrder, 0);
    list->setProperty(kSorted, false);
    // The list is the delegate's parent and owns it.
    list->setItemDelegate(new ReportListDelegate(list));
}

void SetColumnWidthTwips(QTreeWidget* list, int column, int twips) {
    // A width of 0 or less hides the column instead of setting a width.
    if (twips <= 0) {
        list->setColumnHidden(column, true);
        return;
    }
    // A column hidden earlier is shown again when it is given a width.
    list->setColumnHidden(column, false);
    list->setColumnWidth(column, TwipsToPixels(twips));
}

QString ShownOnOneLine(QString text) {
    // "\r\n" is replaced first, or it would become two marks: "a\r\nb" gives "a↵b".
    text.replace(QStringLiteral("\r\n"), QString(kLineBreakMark));
    for (const QChar lineEnd : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator),
                                QChar(QChar::ParagraphSeparator)})
        text.replace(lineEnd, kLineBreakMark);
    return text;
}

int CellWidthFor(const QTreeWidget* list, const QString& text, int parts) {
    QStyleOptionViewItem opt;
    // Builds the same option the delegate would get, so the style measures text, margins, icon and
    // box as they are painted.
    opt.initFrom(list);
    opt.widget = list;
    opt.font = list->font();
    opt.fontMetrics = list->fontMetrics();
    opt.text = text;
    opt.features = QStyleOptionViewItem::HasDisplay;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (parts & kCellIcon) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = list->iconSize();
    }
    if (parts & kCellCheckBox) opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), list).width();
}

void WidenColumnToFit(QTreeWidget* list, int column, const QStringList& samples, int parts) {
    int needed = 0;
    for (const QString& sample : samples)
        needed = std::max(needed, CellWidthFor(list, sample, parts));
    // Only ever widens; a column already wide enough keeps its width.
    if (needed > list->columnWidth(column)) list->setColumnWidth(column, needed);
}

int ListViewSortKey(const QTreeWidget* list) {
    // A list without the property reads 0, the first column.
    return list->property(kSortKey).toInt();
}

int ListViewSortOrder(const QTreeWidget* list) {
    return list->property(kSortOrder).toInt();
}

void ListViewColumnClick(QTreeWidget* list, int column, int kind) {
    list->setProperty(kSortKey, column);
    // One direction per list, flipped by every click whichever column it is on.
    const int order = ListViewSortOrder(list) == 1 ? 0 : 1;
    list->setProperty(kSortOrder, order);
    // With no comparison for the column, the click is recorded but the rows stay as they are.
    if (kind == kCompareNone) return;
    SortListView(list, column, kind, order);
}

void ConnectColumnClick(QTreeWidget* list, std::function<int(int)> kindForColumn) {
    // The list is the connection's context, so the connection goes away with the list.
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list,
                     [list, kindForColumn](int section) {
                         ListViewColumnClick(list, section, kindForColumn(section));
                     });
}

void SortListView(QTreeWidget* list, int column, int kind, int direction) {
    // Not setSortingEnabled(false): that also makes the header unclickable.
    list->setProperty(kSorted, false);
    list->setProperty(kSortKey, column);
    list->setProperty(kSortOrder, direction);
    // Set before the early returns, so CompareListItems follows this sort even when no row moves.
    sortContext = {column, kind};

    QTreeWidgetItem* root = list->invisibleRootItem();
    const int count = root->childCount();
    // With 0 or 1 rows there is nothing to reorder.
    if (count < 2) return;

    struct Row {
        ListSortKey key;
        QTreeWidgetItem* item;
    };
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = root->child(i);
        // The key is built once per row instead of once per comparison.
        rows.push_back({MakeListSortKey(item->text(column), kind), item});
    }
    // Each cell is parsed once; unreadable cells keep to the end in either direction.
    std::stable_sort(rows.begin(), rows.end(), [kind, direction](const Row& a, const Row& b) {
        int c = CompareListSortKeys(a.key, b.key, kind);
        // The sign flips only when both keys are valid, so a row with an invalid key stays where
        // the ascending compare puts it.
        if (direction == 1 && a.key.valid && b.key.valid) c = -c;
        return c < 0;
    });

    bool moved = false;
    // Stops at the first row that is out of place; if none is, the list is left untouched.
    for (int i = 0; i < count && !moved; ++i) moved = rows[i].item != root->child(i);
    if (!moved) return;

    // Kept before the rows are taken out, and restored after they are put back.
    QTreeWidgetItem* current = list->currentItem();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    // takeChildren detaches the items without deleting them, so each keeps its texts, check state
    // and data.
    root->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(count);
    for (const Row& r : rows) ordered.append(r.item);
    root->addChildren(ordered);
    // NoUpdate makes the row current without changing the selection restored on the next line.
    if (current) list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    // Restores the earlier setting rather than turning updates on, so a caller that turned them
    // off keeps them off.
    list->setUpdatesEnabled(updates);
}

int CompareListItems(const QTreeWidgetItem* first, const QTreeWidgetItem* second, int direction) {
    // The direction comes from the caller; only the column and kind come from the last sort.
    return CompareListTexts(CellText(first, sortContext.column),
                            CellText(second, sortContext.column), sortContext.kind, direction);
}

bool AddListStyle(QTreeWidget* list, ListStyles styles) {
    const ListStyles before = ListStyleOf(list);
    const ListStyles after = before | styles;
    list->setProperty(kListStyle, after.toInt());
    // Only the bits not already set, so adding a style twice does not connect rowsInserted twice.
    const ListStyles added = after & ~before;
    if (added & ListStyle::FullRowSelect) {
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setAllColumnsShowFocus(true);
    }
    if (added & ListStyle::GridLines) {
        // Without a ReportListDelegate the style is recorded but no grid is drawn.
        if (ReportListDelegate* d = DelegateOf(list)) d->setGrid(true);
    }
    if (added & ListStyle::CheckBoxes) ShowCheckBoxes(list);
    // Every style is taken, so the result is true in all cases.
    return true;
}

ListStyles ListStyleOf(const QTreeWidget* list) {
    return ListStyles::fromInt(list->property(kListStyle).toInt());
}

void CheckAllItems(QTreeWidget* list, bool checked) {
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    const int count = list->topLevelItemCount();
    // Every row gets a box, rows without one included.
    for (int i = 0; i < count; ++i) list->topLevelItem(i)->setCheckState(0, state);
}

bool SetItemChecked(QTreeWidget* list, int row, bool checked) {
    // Rows count from 1: row 0 asks for item −1, gets null, and returns false.
    QTreeWidgetItem* item = list->topLevelItem(row - 1);
    if (!item) return false;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

void InvertChecks(QTreeWidget* list) {
    const int count = list->topLevelItemCount();
    // A row without a box counts as checked, so inverting gives it an empty box.
    for (int row = 1; row <= count; ++row) SetItemChecked(list, row, !IsItemChecked(list, row));
}

bool IsItemChecked(const QTreeWidget* list, int row) {
    const QTreeWidgetItem* item = list->topLevelItem(row - 1);
    // A row that is not there is not checked.
    if (!item) return false;
    const QVariant state = item->data(0, Qt::CheckStateRole);
    // Partly checked counts as checked, as does a row whose check state was never set.
    return !state.isValid() || state.toInt() != Qt::Unchecked;
}

}  // namespace zelvarin
