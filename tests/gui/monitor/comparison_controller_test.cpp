/*
 * Tests ComparisonController with the same Panel layout as the commands test, but with a plain red
 * icon and the controller's now member replaced. Command3_Click compares every answering scan row
 * with the filing list, and Command4_Click compares only the selected row. Each test reads back
 * the findings text, the selected rows and the focused widget. Here, the record a scanned IP is
 * matched to depends on the filing list's row order, as the two sorting cases show.
 */
#include "gui/monitor/comparison_controller.h"
#include "core/monitor/comparison.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QCheckBox>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace zelvarin;

namespace {

// Shared MAC values; kSilent marks a scan row that did not answer.
const QString kMacA = "00-0A-E4-20-53-57";
const QString kMacB = "00-0A-E4-20-53-58";
const QString kMacC = "00-0A-E4-20-53-59";
const QString kSilent = "IP无响应";
// now returns this time, so every finding stamp is fixed.
const QDateTime kAt(QDate(2024, 5, 6), QTime(7, 8, 9));

// A window with the three lists and the three comparison check boxes, as the main window
// lays them out for the comparison.
struct Panel {
    Panel() {
        auto* layout = new QVBoxLayout(&window);
        for (QTreeWidget* l : {ListView1, ListView2, ListView3}) layout->addWidget(l);
        ListView1->setColumnCount(5);
        ListView2->setColumnCount(18);
        ListView3->setColumnCount(3);
        for (QCheckBox* c : {Check2, Check3, Check5}) layout->addWidget(c);
        Check2->setChecked(true);
        Check3->setChecked(true);
        // A solid 16 by 16 image, so the icon check can compare cache keys against this exact
        // icon.
        QPixmap pix(16, 16);
        pix.fill(Qt::red);
        image = QIcon(pix);
        // Controls are passed by position: the window, then the scan, filing and findings lists,
        // then Check2, Check3, Check5 and the finding image.
        controller = std::make_unique<ComparisonController>(ComparisonController::Controls{
            &window, ListView1, ListView2, ListView3, Check2, Check3, Check5, image});
        // Replacing the clock makes FindingStamp(kAt) the expected stamp.
        controller->now = [] { return kAt; };
    }
    void addScan(const QString& ip, const QString& mac) {
        // The first column holds "1" for an answering row and is empty for a silent one.
        new QTreeWidgetItem(ListView1, {mac == kSilent ? "" : "1", ip, mac, "", ""});
    }
    // The row number, counting from 1, is written only in column 0; no hidden ID column is filled
    // here.
    void addFiled(const QString& ip, const QString& mac) {
        new QTreeWidgetItem(ListView2,
                            {QString::number(ListView2->topLevelItemCount() + 1), ip, mac});
    }
    QStringList findings() const {
        QStringList out;
        for (int i = 0; i < ListView3->topLevelItemCount(); ++i)
            out << ListView3->topLevelItem(i)->text(2);
        return out;
    }
    // Returns nullopt unless exactly one item is selected.
    static std::optional<int> selectedRow(const QTreeWidget* list) {
        const auto sel = list->selectedItems();
        if (sel.size() != 1) return std::nullopt;
        return list->indexOfTopLevelItem(sel.first());
    }

    QWidget window;
    QTreeWidget* ListView1 = new QTreeWidget;
    QTreeWidget* ListView2 = new QTreeWidget;
    QTreeWidget* ListView3 = new QTreeWidget;
    QCheckBox* Check2 = new QCheckBox(QStringLiteral("以MAC为准"));
    QCheckBox* Check3 = new QCheckBox(QStringLiteral("以IP为准"));
    QCheckBox* Check5 = new QCheckBox(QStringLiteral("每次比较前清除原记录"));
    QIcon image;
    std::unique_ptr<ComparisonController> controller;
};

}  // namespace

// Each case sets up the lists and the check boxes, presses one of the two buttons and checks
// the monitor list and where the selections and the focus end.
TEST(ComparisonController, ListCases) {
    const QString ip = "192.168.0.5";
    const QString old = "an earlier finding";
    struct Case {
        const char* name;
        QVector<AddressPair> filed;
        int sortFiledByColumn;  // -1: ID order
        QVector<AddressPair> scanned;
        int selectedScanRow;  // -1: none
        bool ipCheck, macCheck, check5;
        int command;  // 3 or 4
        QStringList findings;
        std::optional<int> scanSelection;
        std::optional<int> filingSelection;
        bool filingFocused;
    };
    const QVector<AddressPair> filed = {
        {"192.168.0.1", kMacC}, {ip, kMacA}, {"192.168.0.9", kMacB}};
    // The fourth and fifth cases differ only in sorting by column 2. Unsorted, the kMacB record
    // comes first and is reported as filed for another MAC. Sorted by MAC, the kMacA row comes
    // first and matches, so only the earlier finding remains. Row 0 is selected in both.
    const Case cases[] = {
        {"both checks off: nothing found, Check5 still clears",
         filed,
         -1,
         {{ip, kMacB}},
         -1,
         false,
         false,
         true,
         3,
         {},
         0,
         std::nullopt,
         false},
        {"full comparison: rows in order, silent rows passed over, last scan row selected",
         filed,
         -1,
         {{"192.168.0.7", kMacB}, {"192.168.0.8", kSilent}, {ip, kMacA}, {"192.168.0.2", kSilent}},
         0,
         true,
         true,
         false,
         3,
         {old, FindingIpNotAssigned(kMacB, "192.168.0.7"),
          FindingMacFiledWithOther(kMacB, "192.168.0.7", "192.168.0.9")},
         3,
         1,
         true},
        {"empty scan list: nothing happens, not even the clearing",
         filed,
         -1,
         {},
         -1,
         true,
         true,
         true,
         3,
         {old},
         std::nullopt,
         std::nullopt,
         false},
        {"sorted by MAC, the other record with the IP comes first and wins",
         {{ip, kMacB}, {ip, kMacA}},
         -1,
         {{ip, kMacA}},
         -1,
         true,
         false,
         false,
         3,
         {old, FindingIpFiledForOther(kMacA, ip, kMacB)},
         0,
         0,
         false},
        {"... and after sorting by MAC it matches",
         {{ip, kMacB}, {ip, kMacA}},
         2,
         {{ip, kMacA}},
         -1,
         true,
         false,
         false,
         3,
         {old},
         0,
         0,
         false},
        {"selected row only",
         filed,
         -1,
         {{"192.168.0.7", kMacB}, {ip, kMacC}},
         1,
         true,
         true,
         false,
         4,
         {old, FindingIpFiledForOther(kMacC, ip, kMacA),
          FindingMacFiledWithOther(kMacC, ip, "192.168.0.1")},
         1,
         0,
         false},
        {"no row selected: the first is",
         filed,
         -1,
         {{ip, kMacA}, {"192.168.0.7", kMacB}},
         -1,
         true,
         true,
         false,
         4,
         {old},
         0,
         1,
         false},
        {"Check5 on a silent selected row: emptied, nothing added",
         filed,
         -1,
         {{ip, kMacA}, {"192.168.0.8", kSilent}},
         1,
         true,
         true,
         true,
         4,
         {},
         1,
         std::nullopt,
         false},
        {"empty filing list: both not-filed forms, no filing selection",
         {},
         -1,
         {{ip, kMacA}},
         0,
         true,
         true,
         true,
         4,
         {FindingIpNotAssigned(kMacA, ip), FindingMacNotFiled(kMacA, ip)},
         0,
         std::nullopt,
         false},
    };
    // Each case gets a fresh Panel, and filed rows are added before any sort.
    for (const Case& c : cases) {
        Panel p;
        for (const AddressPair& f : c.filed) p.addFiled(f.ip, f.mac);
        if (c.sortFiledByColumn >= 0)
            p.ListView2->sortItems(c.sortFiledByColumn, Qt::AscendingOrder);
        for (const AddressPair& s : c.scanned) p.addScan(s.ip, s.mac);
        if (c.selectedScanRow >= 0) p.ListView1->topLevelItem(c.selectedScanRow)->setSelected(true);
        p.Check2->setChecked(c.ipCheck);
        p.Check3->setChecked(c.macCheck);
        p.Check5->setChecked(c.check5);
        // One earlier finding seeds the list, to show whether Check5 cleared it.
        AddFinding(p.ListView3, p.image, kAt)->setText(2, old);
        p.window.show();
        // Focus starts on Check2, so a move onto ListView2 can be seen.
        p.Check2->setFocus();

        // Command 3 compares all rows; any other value compares only the selected one.
        if (c.command == 3)
            p.controller->Command3_Click();
        else
            p.controller->Command4_Click();

        EXPECT_EQ(p.findings(), c.findings) << c.name;
        EXPECT_EQ(Panel::selectedRow(p.ListView1), c.scanSelection) << c.name;
        EXPECT_EQ(Panel::selectedRow(p.ListView2), c.filingSelection) << c.name;
        EXPECT_EQ(p.window.focusWidget() == p.ListView2, c.filingFocused) << c.name;
    }
}

// Two presses without Check5 add the same two findings twice, each row with an empty first column,
// the given image and the fixed stamp.
TEST(ComparisonController, MonitorRowsCarryImageAndStamp) {
    Panel p;
    p.addScan("10.0.0.1", kMacA);
    p.controller->Command3_Click();
    p.controller->Command3_Click();  // without Check5, every press lists the findings again
    ASSERT_EQ(p.ListView3->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* row = p.ListView3->topLevelItem(i);
        EXPECT_EQ(row->text(0), "");
        EXPECT_EQ(row->icon(0).cacheKey(), p.image.cacheKey());
        EXPECT_EQ(row->text(1), FindingStamp(kAt));
    }
    EXPECT_EQ(p.findings().mid(2), p.findings().mid(0, 2));
}

// With the window hidden, the findings and the filing selection still change, but the focus stays
// off ListView2.
TEST(ComparisonController, HiddenWindowLeavesTheFocusAlone) {
    Panel p;
    p.addFiled("10.0.0.1", kMacB);
    p.addScan("10.0.0.9", kMacA);
    p.Check2->setFocus();
    p.window.hide();
    p.controller->Command3_Click();
    EXPECT_EQ(p.findings().size(), 2);
    EXPECT_NE(p.window.focusWidget(), p.ListView2);
    EXPECT_EQ(Panel::selectedRow(p.ListView2), 0);  // the walk still ends on the last row
}
