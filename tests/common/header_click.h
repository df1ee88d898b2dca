#pragma once

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace zelvarin::testing {

// The texts of one column, in list order.
inline QStringList ColumnTexts(const QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

// Clicks the middle of the column's header section, as the user does.
inline void ClickHeader(QTreeWidget* list, int column) {
    QHeaderView* header = list->header();
    list->scrollTo(list->model()->index(0, column));
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Clicks the column's header three times: each click must turn the order round.
inline void ExpectEachClickReverses(QTreeWidget* list, int column, const char* what) {
    ClickHeader(list, column);
    const QStringList first = ColumnTexts(list, column);
    QStringList reversed = first;
    std::reverse(reversed.begin(), reversed.end());
    ASSERT_NE(first, reversed) << what << ": the rows need distinct texts";
    ClickHeader(list, column);
    EXPECT_EQ(ColumnTexts(list, column), reversed) << what << ": second click";
    ClickHeader(list, column);
    EXPECT_EQ(ColumnTexts(list, column), first) << what << ": third click";
}

}  // namespace zelvarin::testing
