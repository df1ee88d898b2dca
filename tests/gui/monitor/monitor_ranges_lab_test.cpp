// A timed run over two ranges of the isolated lab network: the window's own by UDP 137, then a
// further one by ARP, into one list and one comparison.
#include "core/monitor/monitor_ranges.h"
#include "gui/main_window/main_window.h"
#include "gui/monitor/auto_monitor.h"

#include "netlab/netlab.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/filing_window_fixture.h"
#include "common/qt_gtest.h"
#include "common/recorded_runs.h"
#include "common/wait_for.h"

using namespace zelvarin;

namespace {

class MonitorRangesLab : public zelvarin::testing::FilingWindowTest {
  protected:
    void TearDown() override {
        QSettings().remove(kExtraRangesKey);
        FilingWindowTest::TearDown();
    }
};

}  // namespace

TEST_F(MonitorRangesLab, TimedRunFindsTheHostsOfBothRangesAndComparesOnce) {
    const std::string skip = netlab::EnterLabNamespace();
    if (!skip.empty()) GTEST_SKIP() << "lab network unavailable: " << skip;
    netlab::Lab lab;
    netlab::HostSpec quiet;  // answers ARP only
    quiet.octet = 14;
    for (const netlab::HostSpec& wanted : {netlab::NamedHost(10, "WS10", "WORKGROUP"),
                                           netlab::NamedHost(13, "WS13", "WORKGROUP"), quiet})
        ASSERT_EQ(lab.addHost(wanted), "");

    zelvarin::testing::FakePrompter prompter;
    QSettings().setValue(kExtraRangesKey, QStringList{"10.77.0 12 14 arp"});
    openWindow();
    ui->rangeOctet1->setText("10");
    ui->rangeOctet2->setText("77");
    ui->rangeOctet3->setText("0");
    ui->rangeFirst->setText("9");
    ui->rangeLast->setText("11");
    int scans = 0;
    int runs = 0;
    QObject::connect(form.get(), &MainWindow::scanEnded, [&] { ++scans; });
    QObject::connect(form->monitor(), &AutoMonitor::timedRunEnded, [&] {
        ++runs;
        ui->autoMonitorCheck->setChecked(false);  // one run only
    });
    form->monitor()->setInterval(20);
    ui->autoMonitorCheck->setChecked(false);
    ui->autoMonitorCheck->setChecked(true);
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return runs == 1; }, 30000));

    QStringList rows;
    for (int i = 0; i < ui->scanList->topLevelItemCount(); ++i)
        rows << ui->scanList->topLevelItem(i)->text(0) + u'|' +
                    ui->scanList->topLevelItem(i)->text(1) + u'|' +
                    ui->scanList->topLevelItem(i)->text(2);
    EXPECT_EQ(rows, (QStringList{"1|10.77.0.10|02-77-00-00-00-0A", "2|10.77.0.13|02-77-00-00-00-0D",
                                 "3|10.77.0.14|02-77-00-00-00-0E"}));
    EXPECT_EQ(scans, 2);
    // One comparison: none of the three is filed, two findings each.
    EXPECT_EQ(ui->findingsList->topLevelItemCount(), 6);
    EXPECT_EQ(zelvarin::testing::RecordedRuns(dbPath()),
              (QStringList{"10.77.0.9-11 udp137 1", "10.77.0.12-14 arp 2"}));
    // Without ARP frames of its own the program may say so once; nothing else is said.
    for (const auto& shown : prompter.shown) EXPECT_EQ(shown.title, "提示");
}
