// The comparison buttons and the automatic monitor on the real main window, with the network
// replaced by a table of answers.
#include "core/monitor/comparison.h"
#include "core/scan/scan_driver.h"
#include "gui/filing/filing_list_panel.h"
#include "gui/main_window/main_window.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/widgets/list_images.h"

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <map>
#include <thread>

using namespace zelvarin;
using zelvarin::testing::WaitFor;

namespace {

class TableProbe : public ScanProbe {
  public:
    explicit TableProbe(std::map<QString, ProbeAnswer> answers) : answers_(std::move(answers)) {}
    ScanMethod method() const override { return ScanMethod::Udp137; }
    ProbeAnswer probe(const QString& address) override {
        // Slow enough for the test to see the scan running.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        auto it = answers_.find(address);
        return it == answers_.end() ? ProbeAnswer{} : it->second;
    }

  private:
    std::map<QString, ProbeAnswer> answers_;
};

const QString kMacA = "00-0A-E4-20-53-57";
const QString kMacB = "00-0A-E4-20-53-58";

}  // namespace

TEST(MainWindowMonitor, StartUpTimedRunButtonsAndClose) {
    zelvarin::testing::FakePrompter prompter;
    int scans = 0;
    MainWindowServices services;
    services.localHost = [](bool flag) { return flag ? QString("10.0.0.99") : QString("LAB"); };
    services.probeFactory = [&scans](ScanMethod, const ProbeOptions&) {
        ++scans;
        return std::make_unique<TableProbe>(std::map<QString, ProbeAnswer>{
            {"10.0.0.1", {true, kMacA, "WS1", "WG"}}, {"10.0.0.3", {true, kMacB, "WS3", "WG"}}});
    };
    auto* form = new MainWindow(services);
    zelvarin::testing::MainWindowUi ui(*form);
    // The filed machines, as the reload at start-up would show them.
    QObject::connect(form->filingPanel(), &FilingListPanel::reloaded, [&ui] {
        new QTreeWidgetItem(ui.filingList, {"1", "10.0.0.1", kMacA});
        new QTreeWidgetItem(ui.filingList, {"2", "10.0.0.2", kMacA});
    });
    form->show();

    // Start-up: the monitor's timer armed for 5 minutes, nothing scanned yet.
    QPointer<QTimer> timer = form->findChild<QTimer*>(names::kMonitorTimer);
    ASSERT_TRUE(timer);
    AutoMonitor* monitor = form->monitor();
    EXPECT_EQ(ui.intervalCombo->currentText(), "5");
    EXPECT_EQ(monitor->interval(), 300000);
    EXPECT_TRUE(monitor->isTimerEnabled());
    EXPECT_EQ(scans, 0);

    // A short period, taken at the next arming (monitoring off and on again).
    ui.rangeFirst->setText("1");
    ui.rangeLast->setText("3");
    monitor->setInterval(30);
    ui.autoMonitorCheck->click();
    EXPECT_FALSE(monitor->isTimerEnabled());
    ui.autoMonitorCheck->click();
    ASSERT_TRUE(monitor->isTimerEnabled());

    // One timed run: the scan, the check box greyed while it runs, then the findings.
    ASSERT_TRUE(WaitFor([&] { return form->scanRunning(); }));
    EXPECT_FALSE(ui.autoMonitorCheck->isEnabled());
    const QStringList expected = {FindingIpNotAssigned(kMacB, "10.0.0.3"),
                                  FindingMacNotFiled(kMacB, "10.0.0.3")};
    ASSERT_TRUE(WaitFor([&] { return ui.findingsList->topLevelItemCount() >= 2; }));
    EXPECT_EQ(ui.findingsList->topLevelItem(0)->text(2), expected[0]);
    EXPECT_EQ(ui.findingsList->topLevelItem(1)->text(2), expected[1]);
    EXPECT_EQ(ui.findingsList->topLevelItem(0)->icon(0).cacheKey(),
              ListImage(kImageFinding).cacheKey());
    EXPECT_TRUE(ui.autoMonitorCheck->isEnabled());
    EXPECT_TRUE(monitor->isTimerEnabled());

    // The buttons, with the monitor off (between two runs, when the check box can be clicked).
    ASSERT_TRUE(WaitFor([&] { return ui.autoMonitorCheck->isEnabled() && !form->scanRunning(); }));
    ui.autoMonitorCheck->click();
    ASSERT_FALSE(monitor->isTimerEnabled());
    ui.clearBeforeCompareCheck->setChecked(true);
    ui.compareAllButton->click();
    EXPECT_EQ(ui.findingsList->topLevelItemCount(), 2);
    EXPECT_EQ(ui.scanList->selectedItems().value(0), ui.scanList->topLevelItem(1));
    ui.scanList->setCurrentItem(ui.scanList->topLevelItem(0));
    ui.compareSelectedButton->click();  // 10.0.0.1 with its filed MAC: nothing
    EXPECT_EQ(ui.findingsList->topLevelItemCount(), 0);
    EXPECT_EQ(ui.filingList->selectedItems().value(0), ui.filingList->topLevelItem(0));

    // Closing releases the timer: no timer left behind.
    ui.autoMonitorCheck->click();
    EXPECT_TRUE(monitor->isTimerEnabled());
    form->close();
    EXPECT_FALSE(timer);
    EXPECT_FALSE(monitor->isTimerEnabled());
    EXPECT_TRUE(prompter.shown.isEmpty());
    delete form;
}
