// 监控范围: the dialog that keeps the monitor's further ranges, and a timed run over them with
// the network replaced by a table of answers.
#include "gui/monitor/monitor_ranges_dialog.h"

#include "core/monitor/monitor_ranges.h"
#include "gui/main_window/main_window.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/monitor/monitor_ranges_names.h"

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/filing_fixture.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/recorded_runs.h"
#include "common/wait_for.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace zelvarin;
using zelvarin::testing::Control;
using zelvarin::testing::WaitFor;

namespace {

// Reads the further ranges as the settings hold them, one "prefix first last method" string each,
// with the method as a lower-case key such as "arp" or "udp137". It returns an empty list once the
// key has been removed.
QStringList SavedEntries() {
    return QSettings().value(kExtraRangesKey).toStringList();
}

// The open dialog's rows as "prefix first last method-caption".
QStringList Rows(QTableWidget* table) {
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        // Where a row has a combo box in column 3, its current caption is taken. Otherwise the
        // cell item's own text is read.
        auto* method = qobject_cast<QComboBox*>(table->cellWidget(r, 3));
        rows << QStringList{table->item(r, 0)->text(), table->item(r, 1)->text(),
                            table->item(r, 2)->text(),
                            method ? method->currentText() : table->item(r, 3)->text()}
                    .join(u' ');
    }
    return rows;
}

// Clearing the key both before and after each test keeps ranges saved by one test from showing up
// in the next.
class MonitorRangesDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { QSettings().remove(kExtraRangesKey); }
    void TearDown() override { QSettings().remove(kExtraRangesKey); }

    // Each call builds a new dialog, and the unique_ptr destroys the previous one. The table
    // pointer is therefore looked up again rather than kept. The window's fields are 192.168.0
    // with 1 to 255 by ARP.
    MonitorRangesDialog* open() {
        dialog = std::make_unique<MonitorRangesDialog>(RangeFields{"192", "168", "0", "1", "255"},
                                                       ScanMethod::Arp);
        dialog->show();
        table = Control<QTableWidget>(*dialog, names::kMonitorRangesTable);
        return dialog.get();
    }
    // Relies on Add appending its row at the end. methodIndex picks the combo entry: the saved
    // entries show index 1 stored as "arp" and index 0 as "udp137".
    void addRow(const QString& prefix, const QString& first, const QString& last, int methodIndex) {
        Control<QPushButton>(*dialog, names::kMonitorRangesAdd)->click();
        const int r = table->rowCount() - 1;
        table->item(r, 0)->setText(prefix);
        table->item(r, 1)->setText(first);
        table->item(r, 2)->setText(last);
        qobject_cast<QComboBox*>(table->cellWidget(r, 3))->setCurrentIndex(methodIndex);
    }
    // Clicking this button either saves and closes the dialog, or shows one error through the
    // prompter and leaves it open.
    QPushButton* ok() {
        return Control<QDialogButtonBox>(*dialog, names::kMonitorRangesButtons)
            ->button(QDialogButtonBox::Ok);
    }

    zelvarin::testing::FakePrompter prompter;
    std::unique_ptr<MonitorRangesDialog> dialog;
    QTableWidget* table = nullptr;
};

}  // namespace

TEST_F(MonitorRangesDialogTest, AddRemoveAndMethodsRoundTripThroughTheSettings) {
    open();
    // The window's range leads, shown as its fields stand, and cannot be removed.
    EXPECT_EQ(Rows(table), QStringList{"192.168.0 1 255 ARP方式(中)"});
    // The leading row is the window's own range, so its prefix cell carries no editable flag.
    EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
    auto* remove = Control<QPushButton>(*dialog, names::kMonitorRangesRemove);
    // With only the leading row selected, Remove stays disabled.
    table->setCurrentCell(0, 0);
    EXPECT_FALSE(remove->isEnabled());

    addRow("10.0.2", "1", "254", 1);
    addRow("10.0.3", "20", "10", 2);
    addRow("10.0.4", "1", "9", 0);
    // Row 2 is "10.0.3 20 10", so removing it leaves the first and third added rows.
    table->setCurrentCell(2, 0);
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    ok()->click();
    EXPECT_FALSE(dialog->isVisible());
    // Only the added rows are saved, in table order; the window's range is never written.
    EXPECT_EQ(SavedEntries(), (QStringList{"10.0.2 1 254 arp", "10.0.4 1 9 udp137"}));

    // Opened again: the same rows, the methods under the window's own captions.
    open();
    EXPECT_EQ(Rows(table), (QStringList{"192.168.0 1 255 ARP方式(中)", "10.0.2 1 254 ARP方式(中)",
                                        "10.0.4 1 9 UDP 137(快)"}));
    // Cancel keeps what was saved.
    table->setCurrentCell(1, 0);
    Control<QPushButton>(*dialog, names::kMonitorRangesRemove)->click();
    // Cancelling after a removal writes nothing, so the earlier two entries remain.
    dialog->reject();
    EXPECT_EQ(SavedEntries(), (QStringList{"10.0.2 1 254 arp", "10.0.4 1 9 udp137"}));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(MonitorRangesDialogTest, ABadRowIsNamedAndNothingIsSavedUntilItIsMended) {
    QSettings().setValue(kExtraRangesKey, QStringList{"10.0.2 1 254 arp"});
    open();
    addRow("10.0.300", "1", "9", 0);
    ok()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    // Rows are counted from 1 including the window's row, so the third table row is 第3行.
    EXPECT_EQ(prompter.shown[0].text, "第3行：无效的IP地址,含>255数字.");
    EXPECT_EQ(prompter.shown[0].title, "错误");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(SavedEntries(), QStringList{"10.0.2 1 254 arp"});

    // Leading zeros, which the window's own fields let pass: the reason is named.
    table->item(2, 0)->setText("10.0.02");
    ok()->click();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, "第3行：IP段格式不对：10.0.02（第3段“02”有前导零）");
    EXPECT_TRUE(dialog->isVisible());

    // Mended into a second copy of row 2's addresses: refused as well.
    table->item(2, 0)->setText("10.0.2");
    // 254 to 1 covers the same addresses as row 2's 1 to 254, so the reversed bounds count as a
    // duplicate.
    table->item(2, 1)->setText("254");
    table->item(2, 2)->setText("1");
    ok()->click();
    ASSERT_EQ(prompter.shown.size(), 3);
    EXPECT_EQ(prompter.shown[2].text, "第3行：与第2行的范围相同");
    EXPECT_TRUE(dialog->isVisible());

    table->item(2, 0)->setText("10.0.5");
    ok()->click();
    EXPECT_EQ(prompter.shown.size(), 3);
    // With a distinct prefix the row is accepted and saved with its bounds as typed, still 254
    // then 1. No further prompt is shown.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(SavedEntries(), (QStringList{"10.0.2 1 254 arp", "10.0.5 254 1 udp137"}));
}

namespace {

// Answers from a table, slowly enough for a stop to land in the middle of a range.
class TableProbe : public ScanProbe {
  public:
    TableProbe(ScanMethod method, std::map<QString, ProbeAnswer> answers, ArpRun arp)
        : method_(method), answers_(std::move(answers)), arp_(std::move(arp)) {}
    ScanMethod method() const override { return method_; }
    ProbeAnswer probe(const QString& address) override {
        // At 20 ms per address, a 40-address range takes about 800 ms, which leaves time to stop
        // it midway.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto it = answers_.find(address);
        return it == answers_.end() ? ProbeAnswer{} : it->second;
    }
    // Only an ARP probe reports the configured ArpRun; every other method reports a default one.
    ArpRun arpRun() const override { return method_ == ScanMethod::Arp ? arp_ : ArpRun{}; }

  private:
    ScanMethod method_;
    std::map<QString, ProbeAnswer> answers_;
    ArpRun arp_;
};

class TimedRangesTest : public zelvarin::testing::FilingDbTest {
  protected:
    void SetUp() override {
        FilingDbTest::SetUp();
        // The middle entry repeats the window's own range 10.0.1 1 to 3 under another method; the
        // other two are new ranges of 3 and 2 addresses.
        QSettings().setValue(kExtraRangesKey, QStringList{"10.0.2 1 3 arp", "10.0.1 1 3 netbios",
                                                          "10.0.3 1 2 netbios"});
        MainWindowServices services;
        services.localHost = [](bool address) { return address ? QString("10.0.1.99") : "LAB"; };
        services.rawArpAccess = [] { return RawAccess{}; };
        // The factory runs once per scanned range, so methods records which ranges were actually
        // asked and in what order. It reads arpRun when called, so a test may change arpRun before
        // starting the run.
        services.probeFactory = [this](ScanMethod method, const ProbeOptions&) {
            methods << method;
            return std::make_unique<TableProbe>(
                method,
                std::map<QString, ProbeAnswer>{
                    {"10.0.1.1", {true, "02-00-00-00-01-01", "A1", "WG"}},
                    {"10.0.1.3", {true, "02-00-00-00-01-03", "A3", "WG"}},
                    {"10.0.2.2", {true, "02-00-00-00-02-02", "B2", "WG"}},
                    {"10.0.3.1", {true, "02-00-00-00-03-01", "C1", "WG"}}},
                arpRun);
        };
        form = std::make_unique<MainWindow>(services);
        ui = std::make_unique<zelvarin::testing::MainWindowUi>(*form);
        form->show();
        // Waiting for the window to be exposed keeps the field edits after start-up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ui->rangeOctet1->setText("10");
        ui->rangeOctet2->setText("0");
        ui->rangeOctet3->setText("1");
        ui->rangeFirst->setText("1");
        ui->rangeLast->setText("3");
        // scanEnded fires once per range, so a single timed run over three ranges counts 3.
        QObject::connect(form.get(), &MainWindow::scanEnded, [this] { ++scansEnded; });
        // One timed run only: monitoring goes off as the run ends.
        QObject::connect(form->monitor(), &AutoMonitor::timedRunEnded, [this] {
            ++runsEnded;
            ui->autoMonitorCheck->setChecked(false);
        });
    }
    void TearDown() override {
        ui.reset();
        form.reset();
        QSettings().remove(kExtraRangesKey);
        FilingDbTest::TearDown();
    }
    // The 20 ms interval applies only at the next arming, hence switching monitoring off and then
    // on.
    void startTimedRun() {
        form->monitor()->setInterval(20);
        ui->autoMonitorCheck->setChecked(false);
        ui->autoMonitorCheck->setChecked(true);
    }
    QStringList listRows() const {
        QStringList rows;
        for (int i = 0; i < ui->scanList->topLevelItemCount(); ++i)
            rows << ui->scanList->topLevelItem(i)->text(0) + u'|' +
                        ui->scanList->topLevelItem(i)->text(1);
        return rows;
    }

    zelvarin::testing::FakePrompter prompter;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<zelvarin::testing::MainWindowUi> ui;
    QVector<ScanMethod> methods;
    ArpRun arpRun{ArpSource::Helper, {}};  // how the ARP ranges get their answers
    int scansEnded = 0;
    int runsEnded = 0;
};

}  // namespace

TEST_F(TimedRangesTest, EachRangeWithItsMethodIntoOneListThenOneComparison) {
    startTimedRun();
    ASSERT_TRUE(WaitFor([&] { return runsEnded == 1; }, 10000));
    // The window's own range is not asked again by the entry that repeats it.
    EXPECT_EQ(methods,
              (QVector<ScanMethod>{ScanMethod::Udp137, ScanMethod::Arp, ScanMethod::NetBios}));
    EXPECT_EQ(scansEnded, 3);
    EXPECT_EQ(listRows(), (QStringList{"1|10.0.1.1", "2|10.0.1.3", "3|10.0.2.2", "4|10.0.3.1"}));
    EXPECT_EQ(ui->summaryLabel->text(), "扫描结束！\r\n共扫描8个IP，有响应IP数4个");
    // One comparison of the whole list: two findings for each unfiled machine, once.
    EXPECT_EQ(ui->findingsList->topLevelItemCount(), 8);
    EXPECT_EQ(zelvarin::testing::RecordedRuns(dbPath()),
              (QStringList{"10.0.1.1-3 udp137 2", "10.0.2.1-3 arp 1", "10.0.3.1-2 netbios 1"}));
    EXPECT_TRUE(ui->autoMonitorCheck->isEnabled());
    EXPECT_TRUE(prompter.shown.isEmpty());

    // The scan button still scans the window's range alone.
    methods.clear();
    ui->scanButton->click();
    // The manual scan is the fourth scanEnded, after the three of the timed run.
    ASSERT_TRUE(WaitFor([&] { return scansEnded == 4; }));
    EXPECT_EQ(methods, QVector<ScanMethod>{ScanMethod::Udp137});
    EXPECT_EQ(listRows(), (QStringList{"1|10.0.1.1", "2|10.0.1.3"}));
    // The list now holds only the window's range: 3 addresses scanned and 2 answers.
    EXPECT_EQ(ui->summaryLabel->text(), "扫描结束！\r\n共扫描3个IP，有响应IP数2个");
}

// Each range's run is remembered with where its ARP answers came from: a range the neighbour
// table answered (the helper got no turn) can close no IP conflict. The window says why once.
TEST_F(TimedRangesTest, AnArpRangeTheNeighbourTableAnsweredIsRecordedSoAndToldOnce) {
    const RawAccess busy{RawAccessKind::HelperBusy, "/opt/zelvarin/zelvarin-netraw"};
    arpRun = {ArpSource::NeighbourTable, busy};
    startTimedRun();
    ASSERT_TRUE(WaitFor([&] { return runsEnded == 1; }, 10000));
    // The arp_source column is empty for the non-ARP ranges and names the neighbour table only for
    // the ARP range.
    EXPECT_EQ(zelvarin::testing::RecordedRunColumns(dbPath(), "range_key, arp_source"),
              (QStringList{"10.0.1.1-3 ", "10.0.2.1-3 neighbour-table", "10.0.3.1-2 "}));
    ASSERT_EQ(prompter.shown.size(), 1);
    // The notice is shown once even though monitoring ran over several ranges.
    EXPECT_EQ(prompter.shown[0].text, ArpFallbackText(busy));
}

TEST_F(TimedRangesTest, StopInTheFirstRangeEndsTheWholeRun) {
    // 40 addresses at 20 ms each keep the first range busy long enough for the stop to land inside
    // it.
    ui->rangeLast->setText("40");  // long enough to stop in the middle
    startTimedRun();
    ASSERT_TRUE(WaitFor([&] { return ui->scanList->topLevelItemCount() >= 1; }));
    ui->stopButton->click();
    ASSERT_TRUE(WaitFor([&] { return runsEnded == 1; }, 10000));
    EXPECT_EQ(methods, QVector<ScanMethod>{ScanMethod::Udp137});
    EXPECT_EQ(scansEnded, 1);
    // What the first range found is still compared, and recorded as its run.
    EXPECT_GE(ui->findingsList->topLevelItemCount(), 2);
    const QStringList runs = zelvarin::testing::RecordedRuns(dbPath());
    ASSERT_EQ(runs.size(), 1);
    // The responder count depends on where the stop landed, so only the range and method are
    // checked.
    EXPECT_TRUE(runs[0].startsWith("10.0.1.1-40 udp137")) << runs[0].toStdString();
}

TEST_F(TimedRangesTest, ClosingTheWindowInTheFirstRangeStartsNoOther) {
    ui->rangeLast->setText("40");
    startTimedRun();
    ASSERT_TRUE(WaitFor([&] { return ui->scanList->topLevelItemCount() >= 1; }));
    form->close();
    EXPECT_FALSE(form->isScanDriverRunning());
    // The pause gives any queued follow-on range time to start; methods still holding one entry
    // shows that none did.
    QTest::qWait(100);
    EXPECT_EQ(methods, QVector<ScanMethod>{ScanMethod::Udp137});
    EXPECT_EQ(scansEnded, 1);
}
