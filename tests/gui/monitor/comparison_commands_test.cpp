/*
 * Tests ComparisonCommands, which checks the answering rows of the scan list against the filing
 * list and appends findings to the findings list. Panel builds a window with the three lists and
 * three check boxes, and passes them and a conflict-report action to the controller. It also fixes
 * the controller's clock, so each finding's stamp is known. Each test fills the lists through
 * addScan and addFiled and sets the check boxes. It then calls compareAll or compareSelected and
 * reads back the findings text, the one selected row of each list and the focused widget.
 */
#include "gui/monitor/comparison_commands.h"
#include "core/filing/filing_schema.h"
#include "core/monitor/comparison.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/scan_list_rows.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace zelvarin;

namespace {

// MAC values that differ only in the last byte, used for both scan and filing rows; kSilent goes
// in the MAC column of a scan row that did not answer.
const QString kMacA = "00-0A-E4-20-53-57";
const QString kMacB = "00-0A-E4-20-53-58";
const QString kMacC = "00-0A-E4-20-53-59";
const QString kSilent = "IP无响应";
// The controller's clock returns this fixed time, so every finding row's stamp equals
// FindingStamp(kAt).
const QDateTime kAt(QDate(2024, 5, 6), QTime(7, 8, 9));

// A window with the three lists and the three comparison check boxes, as the main window
// lays them out for the comparison.
struct Panel {
    // The member initialisers create the widgets, and adding them to the layout parents them to
    // the window. Both comparison checks start ticked and the clearing check starts unticked.
    Panel() {
        auto* layout = new QVBoxLayout(&window);
        for (QTreeWidget* l : {scanList, filingList, findingsList}) layout->addWidget(l);
        scanList->setColumnCount(5);
        filingList->setColumnCount(18);
        findingsList->setColumnCount(3);
        for (QCheckBox* c : {compareIpCheck, compareMacCheck, clearCheck}) layout->addWidget(c);
        compareIpCheck->setChecked(true);
        compareMacCheck->setChecked(true);
        // The controller is built only after every widget exists, because it takes pointers to all
        // of them plus the conflict-report action.
        controller = std::make_unique<ComparisonCommands>(
            ComparisonCommands::Controls{.window = &window,
                                         .scanList = scanList,
                                         .filingList = filingList,
                                         .findingsList = findingsList,
                                         .compareIpCheck = compareIpCheck,
                                         .compareMacCheck = compareMacCheck,
                                         .clearBeforeCompareCheck = clearCheck,
                                         .reportConflictsAction = &reportConflicts});
        // Without a fixed clock, the stamps would depend on when the test runs.
        controller->setClock([] { return kAt; });
    }
    void addScan(const QString& ip, const QString& mac) {
        // The first column holds "1" for an answering row and stays empty for a silent one, which
        // the comparison passes over.
        new QTreeWidgetItem(scanList, {mac == kSilent ? "" : "1", ip, mac, "", ""});
    }
    // Filed in list order: the n-th row gets ID n, in the hidden last column.
    void addFiled(const QString& ip, const QString& mac) {
        // IDs count from 1 in insertion order, so the third row added gets "3" however the list is
        // sorted later.
        const QString id = QString::number(filingList->topLevelItemCount() + 1);
        auto* row = new QTreeWidgetItem(filingList, {id, ip, mac});
        // The ID is also written to kFilingListIdColumn, where the lower-ID rule and rowOfId find
        // it after a sort has moved rows.
        row->setText(kFilingListIdColumn, id);
    }
    // Returns the text of column 2 of each findings row, in list order.
    QStringList findings() const {
        QStringList out;
        for (int i = 0; i < findingsList->topLevelItemCount(); ++i)
            out << findingsList->topLevelItem(i)->text(2);
        return out;
    }
    // Gives a row index only when exactly one item is selected; none or several give nullopt, so a
    // stray extra selection fails the check.
    static std::optional<int> selectedRow(const QTreeWidget* list) {
        const auto sel = list->selectedItems();
        if (sel.size() != 1) return std::nullopt;
        return list->indexOfTopLevelItem(sel.first());
    }

    QWidget window;
    QTreeWidget* scanList = new QTreeWidget;
    QTreeWidget* filingList = new QTreeWidget;
    QTreeWidget* findingsList = new QTreeWidget;
    QCheckBox* compareIpCheck = new QCheckBox(QStringLiteral("以MAC为准"));
    QCheckBox* compareMacCheck = new QCheckBox(QStringLiteral("以IP为准"));
    QCheckBox* clearCheck = new QCheckBox(QStringLiteral("每次比较前清除原记录"));
    QAction reportConflicts{QStringLiteral("报告IP地址冲突")};
    QIcon image = ListImage(kImageFinding);
    std::unique_ptr<ComparisonCommands> controller;
};

}  // namespace

// Each case sets up the lists and the check boxes, presses one of the two buttons and checks
// the monitor list and where the selections and the focus end.
TEST(ComparisonCommands, ListCases) {
    const QString ip = "192.168.0.5";
    const QString old = "an earlier finding";
    // Inputs are the filed and scanned pairs, the sort, the scan selection, the three check states
    // and the command. Expected results are the findings text, both selected rows and whether the
    // filing list ends up with the focus.
    struct Case {
        const char* name;
        QVector<AddressPair> filed;
        int sortFiledByColumn;  // -1: ID order
        QVector<AddressPair> scanned;
        int selectedScanRow;  // -1: none
        bool ipCheck, macCheck, clearFirst;
        int command;  // 3 or 4
        QStringList findings;
        std::optional<int> scanSelection;
        std::optional<int> filingSelection;
        bool filingFocused;
    };
    // These rows get IDs 1 to 3: ID 1 is .1 with kMacC, ID 2 is ip with kMacA, and ID 3 is .9 with
    // kMacB.
    const QVector<AddressPair> filed = {
        {"192.168.0.1", kMacC}, {ip, kMacA}, {"192.168.0.9", kMacB}};
    // Trace of the full comparison: .7 with kMacB has no filed IP, and kMacB is filed at .9, which
    // gives two findings. The silent rows add none. ip with kMacA matches ID 2, so the filing
    // selection ends on row 1 and the scan selection ends on row 3, the last row walked.
    const Case cases[] = {
        {"both checks off: nothing found, clearing still clears",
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
        {"two records with the IP: the lower ID wins",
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
        {"clearing on, a silent selected row: emptied, nothing added",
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
    // Trace of "selected row only": scan row 1 holds ip with kMacC. ip is filed for kMacA and
    // kMacC is filed at .1, so both findings appear and the filing selection ends on row 0, the
    // kMacC record.
    for (const Case& c : cases) {
        Panel p;
        // Filed rows are added before any sort, so their IDs follow the case's list order.
        for (const AddressPair& f : c.filed) p.addFiled(f.ip, f.mac);
        if (c.sortFiledByColumn >= 0)
            p.filingList->sortItems(c.sortFiledByColumn, Qt::AscendingOrder);
        for (const AddressPair& s : c.scanned) p.addScan(s.ip, s.mac);
        // The scan selection matters only for compareSelected; with no row selected, that command
        // compares the first row.
        if (c.selectedScanRow >= 0) p.scanList->topLevelItem(c.selectedScanRow)->setSelected(true);
        p.compareIpCheck->setChecked(c.ipCheck);
        p.compareMacCheck->setChecked(c.macCheck);
        p.clearCheck->setChecked(c.clearFirst);
        // One earlier finding goes in first: a result without it shows the clearing ran, and a
        // result with it shows the finding was kept.
        AddFinding(p.findingsList, p.image, kAt)->setText(2, old);
        // The window is shown and the focus placed on a check box, so a move of focus onto the
        // filing list can be seen; the hidden-window test shows the focus stays put otherwise.
        p.window.show();
        p.compareIpCheck->setFocus();

        // Command 3 compares every scan row; any other value compares only the selected one.
        if (c.command == 3)
            p.controller->compareAll();
        else
            p.controller->compareSelected();

        EXPECT_EQ(p.findings(), c.findings) << c.name;
        EXPECT_EQ(Panel::selectedRow(p.scanList), c.scanSelection) << c.name;
        EXPECT_EQ(Panel::selectedRow(p.filingList), c.filingSelection) << c.name;
        EXPECT_EQ(p.window.focusWidget() == p.filingList, c.filingFocused) << c.name;
    }
}

// With an empty filing list, the single scan row gives two not-filed findings per press. With no
// clearing, two presses leave four rows, each with an empty first column, the finding image and
// the fixed stamp.
TEST(ComparisonCommands, MonitorRowsCarryImageAndStamp) {
    Panel p;
    p.addScan("10.0.0.1", kMacA);
    p.controller->compareAll();
    p.controller->compareAll();  // without clearing, every press lists the findings again
    ASSERT_EQ(p.findingsList->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* row = p.findingsList->topLevelItem(i);
        EXPECT_EQ(row->text(0), "");
        EXPECT_EQ(row->icon(0).cacheKey(), p.image.cacheKey());
        EXPECT_EQ(row->text(1), FindingStamp(kAt));
    }
    // The second press repeats the first press's findings in the same order.
    EXPECT_EQ(p.findings().mid(2), p.findings().mid(0, 2));
}

// With the window hidden, both findings are still written and the filing selection is still set,
// but the focus is not moved.
TEST(ComparisonCommands, HiddenWindowLeavesTheFocusAlone) {
    Panel p;
    p.addFiled("10.0.0.1", kMacB);
    p.addScan("10.0.0.9", kMacA);
    p.compareIpCheck->setFocus();
    p.window.hide();
    p.controller->compareAll();
    EXPECT_EQ(p.findings().size(), 2);
    EXPECT_NE(p.window.focusWidget(), p.filingList);
    EXPECT_EQ(Panel::selectedRow(p.filingList), 0);  // the walk still ends on the last row
}

// Two records share an IP: the lower ID wins however the filing list is sorted, and the
// selection lands on that record's row wherever the sort put it. A MAC filed nowhere ends
// the walk on the highest ID.
TEST(ComparisonCommands, LowerIdWinsWhateverTheListSort) {
    const QString ip = "192.168.0.5";
    const struct {
        const char* name;
        int column;  // -1: as filled, in ID order
        Qt::SortOrder order;
    } sorts[] = {
        {"ID order", -1, Qt::AscendingOrder},
        {"ID descending", kFilingListIdColumn, Qt::DescendingOrder},
        {"MAC ascending", 2, Qt::AscendingOrder},
        {"number descending", 0, Qt::DescendingOrder},
    };
    // Filed IDs 1 and 2 share ip, with kMacB and kMacA; ID 3 is .9 with kMacC. Each sort moves
    // these rows to different positions.
    for (const auto& sort : sorts) {
        Panel p;
        p.addFiled(ip, kMacB);
        p.addFiled(ip, kMacA);
        p.addFiled("192.168.0.9", kMacC);
        if (sort.column >= 0) p.filingList->sortItems(sort.column, sort.order);
        // Finds where an ID now sits by reading the hidden ID column, since the sort has moved
        // rows.
        const auto rowOfId = [&](const QString& id) {
            for (int i = 0; i < p.filingList->topLevelItemCount(); ++i)
                if (p.filingList->topLevelItem(i)->text(kFilingListIdColumn) == id) return i;
            return -1;
        };
        p.addScan(ip, kMacA);
        // With only the IP check ticked, scanned ip with kMacA meets ID 1 first by ID and is
        // reported as filed for kMacB, even though ID 2 holds kMacA.
        p.compareMacCheck->setChecked(false);
        p.controller->compareAll();
        EXPECT_EQ(p.findings(), QStringList{FindingIpFiledForOther(kMacA, ip, kMacB)}) << sort.name;
        EXPECT_EQ(Panel::selectedRow(p.filingList), rowOfId("1")) << sort.name;

        const QString stranger = "00-0A-E4-20-53-60";
        p.scanList->clear();
        p.addScan("192.168.0.77", stranger);
        // With only the MAC check ticked and a MAC filed nowhere, the walk over the records ends
        // on ID 3, the highest, and leaves it selected.
        p.compareIpCheck->setChecked(false);
        p.compareMacCheck->setChecked(true);
        p.controller->compareAll();
        EXPECT_EQ(Panel::selectedRow(p.filingList), rowOfId("3")) << sort.name;
    }
}

// Two machines answered ARP for one filed address. The findings list shows the conflict, with
// an image of its own, only while 报告IP地址冲突 is ticked; the memory hears of it either way,
// from both comparison commands.
TEST(ComparisonCommands, ConflictsReachTheListOnlyWhenAskedFor) {
    const QString ip = "10.0.0.7";
    // The expected text names the IP, then the scanned MAC, then the other answering MACs in their
    // order.
    const QString conflict =
        "IP地址冲突：10.0.0.7 由 " + kMacA + " 和 " + kMacB + "、" + kMacC + " 同时应答";
    for (const bool ticked : {false, true}) {
        Panel p;
        p.reportConflicts.setCheckable(true);
        p.reportConflicts.setChecked(ticked);
        p.addFiled(ip, kMacA);
        // This scan row carries kMacB and kMacC as further answers for ip. ip with kMacA is also
        // filed, so the conflict is the only finding.
        p.scanList->addTopLevelItem(
            MakeScanListItem({"1", ip, kMacA, "", "", true, {kMacB, kMacC}}));
        // A silent row, which both commands pass over.
        p.addScan("10.0.0.8", kSilent);
        // compared is counted for every comparison; findingsWritten is counted separately, so the
        // test can check when rows reach the findings list.
        QSignalSpy compared(p.controller.get(), &ComparisonCommands::compared);
        QSignalSpy written(p.controller.get(), &ComparisonCommands::findingsWritten);
        p.controller->compareAll();
        // Makes row 0 current so that compareSelected also compares the conflicting row.
        p.scanList->setCurrentItem(p.scanList->topLevelItem(0));
        p.controller->compareSelected();

        const QStringList expected = ticked ? QStringList{conflict, conflict} : QStringList{};
        EXPECT_EQ(p.findings(), expected) << ticked;
        for (int i = 0; i < p.findingsList->topLevelItemCount(); ++i) {
            const qint64 icon = p.findingsList->topLevelItem(i)->icon(0).cacheKey();
            EXPECT_EQ(icon, ConflictImage().cacheKey());
            EXPECT_NE(icon, p.image.cacheKey());
        }
        // Unticked, no row is added and findingsWritten never fires; ticked, each of the two
        // commands adds one row.
        EXPECT_EQ(written.size(), ticked ? 2 : 0);
        // Both commands emit compared with a ComparisonRecord holding the single IpConflict
        // finding, whether the action is ticked or not.
        ASSERT_EQ(compared.size(), 2);
        for (const QList<QVariant>& call : compared) {
            const auto record = call.at(0).value<ComparisonRecord>();
            ASSERT_EQ(record.findings.size(), 1) << ticked;
            const Finding& f = record.findings.first();
            EXPECT_EQ(f.kind, FindingKind::IpConflict);
            EXPECT_EQ(f.ip, ip);
            EXPECT_EQ(f.mac, kMacA);
            EXPECT_EQ(f.otherMacs, (QStringList{kMacB, kMacC}));
        }
    }
}
