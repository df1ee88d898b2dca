// The comparison buttons and the automatic monitor on the real main window, with the network
// replaced by a table of answers.
#include "core/monitor/cls_timer.h"
#include "core/monitor/comparison.h"
#include "core/monitor/timer_registry.h"
#include "core/scan/scan_driver.h"
#include "gui/main_window/form1.h"
#include "gui/main_window/image_list.h"
#include "gui/monitor/monitor_wiring.h"

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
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

TEST(Form1Monitor, StartUpTimedRunButtonsAndClose) {
    zelvarin::testing::FakePrompter prompter;
    auto* form = new Form1;
    form->getMyIp = [](bool flag) { return flag ? QString("10.0.0.99") : QString("LAB"); };
    form->onLoadFillFilingList = [form] {
        new QTreeWidgetItem(form->ListView2, {"1", "10.0.0.1", kMacA});
        new QTreeWidgetItem(form->ListView2, {"2", "10.0.0.2", kMacA});
    };
    int scans = 0;
    form->scanDriver()->setProbeFactory([&scans](ScanMethod, const ProbeOptions&) {
        ++scans;
        return std::make_unique<TableProbe>(std::map<QString, ProbeAnswer>{
            {"10.0.0.1", {true, kMacA, "WS1", "WG"}}, {"10.0.0.3", {true, kMacB, "WS3", "WG"}}});
    });
    AttachMonitor(*form);
    form->show();

    // Start-up: ArTimer armed for 5 minutes, nothing scanned yet.
    QPointer<clsTimer> timer = form->findChild<clsTimer*>("ArTimer");
    ASSERT_TRUE(timer);
    EXPECT_EQ(form->Combo1->currentText(), "5");
    EXPECT_EQ(timer->Interval(), 300000);
    EXPECT_TRUE(timer->Enable());
    EXPECT_EQ(scans, 0);

    // A short period, taken at the next arming (Check4 off and on again).
    form->Text5->setText("1");
    form->Text6->setText("3");
    timer->setInterval(30);
    form->Check4->click();
    EXPECT_FALSE(timer->Enable());
    form->Check4->click();
    ASSERT_TRUE(timer->Enable());

    // One timed run: the scan, Check4 greyed while it runs, then the findings.
    ASSERT_TRUE(WaitFor([&] { return form->ScanRunning; }));
    EXPECT_FALSE(form->Check4->isEnabled());
    const QStringList expected = {FindingIpNotAssigned(kMacB, "10.0.0.3"),
                                  FindingMacNotFiled(kMacB, "10.0.0.3")};
    ASSERT_TRUE(WaitFor([&] { return form->ListView3->topLevelItemCount() >= 2; }));
    EXPECT_EQ(form->ListView3->topLevelItem(0)->text(2), expected[0]);
    EXPECT_EQ(form->ListView3->topLevelItem(1)->text(2), expected[1]);
    EXPECT_EQ(form->ListView3->topLevelItem(0)->icon(0).cacheKey(),
              ImageList1(kImageFinding).cacheKey());
    EXPECT_TRUE(form->Check4->isEnabled());
    EXPECT_TRUE(timer->Enable());

    // The buttons, with the monitor off (between two runs, when Check4 can be clicked).
    ASSERT_TRUE(WaitFor([&] { return form->Check4->isEnabled() && !form->ScanRunning; }));
    form->Check4->click();
    ASSERT_FALSE(timer->Enable());
    form->Check5->setChecked(true);
    form->Command3->click();
    EXPECT_EQ(form->ListView3->topLevelItemCount(), 2);
    EXPECT_EQ(form->ListView1->selectedItems().value(0), form->ListView1->topLevelItem(1));
    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
    form->Command4->click();  // 10.0.0.1 with its filed MAC: nothing
    EXPECT_EQ(form->ListView3->topLevelItemCount(), 0);
    EXPECT_EQ(form->ListView2->selectedItems().value(0), form->ListView2->topLevelItem(0));

    // Closing releases ArTimer: no timer left behind.
    form->Check4->click();
    EXPECT_TRUE(timer->Enable());
    form->close();
    EXPECT_FALSE(timer);
    EXPECT_EQ(RegisteredTimerCount(), 0);
    EXPECT_EQ(LiveSystemTimerCount(), 0);
    EXPECT_TRUE(prompter.shown.isEmpty());
    delete form;
}
