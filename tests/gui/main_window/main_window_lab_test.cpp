// A scan through the main window's buttons on the isolated lab network.
#include "gui/main_window/main_window.h"

#include "netlab/netlab.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

using namespace zelvarin;

TEST(MainWindowLab, Udp137ScanThroughTheButtons) {
    const std::string skip = netlab::EnterLabNamespace();
    // Without the isolated lab namespace the test is skipped, not failed, with the reason given.
    if (!skip.empty()) GTEST_SKIP() << "lab network unavailable: " << skip;
    netlab::Lab lab;
    const netlab::HostSpec ws10 = netlab::NamedHost(10, "WS10", "WORKGROUP");
    // GBK: 张三 of 工作组.
    const netlab::HostSpec zhang =
        netlab::NamedHost(13, "\xd5\xc5\xc8\xfd", "\xb9\xa4\xd7\xf7\xd7\xe9");
    netlab::HostSpec quiet;  // answers ARP only
    quiet.octet = 14;
    // addHost returns an empty string on success; any other text is the reason it failed.
    for (const netlab::HostSpec& wanted : {ws10, zhang, quiet}) ASSERT_EQ(lab.addHost(wanted), "");

    zelvarin::testing::FakePrompter prompter;
    MainWindow form;
    zelvarin::testing::MainWindowUi ui(form);
    int ended = 0;
    QObject::connect(&form, &MainWindow::scanEnded, [&] { ++ended; });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ui.rangeOctet1->setText("10");
    ui.rangeOctet2->setText("77");
    ui.rangeOctet3->setText("0");
    ui.rangeFirst->setText("9");
    ui.rangeLast->setText("14");
    ui.showSilentCheck->setChecked(true);
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    // The scan runs while the event loop turns, so the test waits up to 20 seconds for the one
    // scanEnded signal.
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return ended == 1; }, 20000));

    QStringList rows;
    for (int i = 0; i < ui.scanList->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << ui.scanList->topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    // Only .10 and .13 answer with names, so they are numbered 1 and 2. The ARP-only .14 shows
    // like the addresses with no host at all.
    EXPECT_EQ(rows, (QStringList{
                        "|10.77.0.9|IP无响应||", "1|10.77.0.10|02-77-00-00-00-0A|WS10|WORKGROUP",
                        "|10.77.0.11|IP无响应||", "|10.77.0.12|IP无响应||",
                        "2|10.77.0.13|02-77-00-00-00-0D|张三|工作组", "|10.77.0.14|IP无响应||"}));
    // Six addresses scanned and two responders, matching the numbered rows above.
    EXPECT_EQ(ui.summaryLabel->text(), "扫描结束！\r\n共扫描6个IP，有响应IP数2个");
    // After the scan ends, Scan is enabled again and Stop is disabled.
    EXPECT_TRUE(ui.scanButton->isEnabled());
    EXPECT_FALSE(ui.stopButton->isEnabled());
    EXPECT_TRUE(prompter.shown.isEmpty());
}
