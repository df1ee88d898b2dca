// The row commands in the running window on the isolated lab network: scan, file the rows,
// find one, ping it.
#include "gui/import/find_dialog.h"
#include "gui/import/find_dialog_names.h"
#include "gui/import/scan_import_dialog.h"
#include "gui/import/scan_import_names.h"
#include "gui/main_window/main_window.h"

#include "core/filing/database.h"
#include "netlab/netlab.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

using namespace zelvarin;
using zelvarin::testing::Control;
using zelvarin::testing::RowWithIp;
namespace zt = zelvarin::testing;

TEST(RowCommandsLab, ScanFileFindAndPing) {
    const std::string skip = netlab::EnterLabNamespace();
    if (!skip.empty()) GTEST_SKIP() << "lab network unavailable: " << skip;
    netlab::Lab lab;
    const netlab::HostSpec ws10 = netlab::NamedHost(10, "WS10", "WORKGROUP");
    // GBK: 张三 of 工作组.
    const netlab::HostSpec zhang =
        netlab::NamedHost(13, "\xd5\xc5\xc8\xfd", "\xb9\xa4\xd7\xf7\xd7\xe9");
    for (const netlab::HostSpec& wanted : {ws10, zhang}) ASSERT_EQ(lab.addHost(wanted), "");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetDatabaseFolder(dir.path());
    zt::FakePrompter prompter;
    {
        MainWindow form;
        zt::MainWindowUi ui(form);
        int ended = 0;
        QObject::connect(&form, &MainWindow::scanEnded, [&] { ++ended; });
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ui.rangeOctet1->setText("10");
        ui.rangeOctet2->setText("77");
        ui.rangeOctet3->setText("0");
        ui.rangeFirst->setText("9");
        ui.rangeLast->setText("13");
        ui.showSilentCheck->setChecked(true);
        QTest::mouseClick(ui.scanButton, Qt::LeftButton);
        ASSERT_TRUE(zt::WaitFor([&] { return ended == 1; }, 20000));
        ASSERT_EQ(ui.scanList->topLevelItemCount(), 5);

        // One row at once, then all of them through the window, overwriting.
        ui.scanList->setCurrentItem(RowWithIp(ui.scanList, "10.77.0.10"));
        ui.fileScanRowAction->trigger();
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, "数据导入成功!");
        EXPECT_EQ(ui.filedCountLabel->text(), "已备案1 个IP");

        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<ScanImportDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            Control<QRadioButton>(*w, names::kScanImportOverwrite)->click();
            Control<QPushButton>(*w, names::kScanImportRunButton)->click();
            EXPECT_EQ(Control<QLabel>(*w, names::kScanImportStatus)->text(),
                      "导入完毕!共导入:5条记录;");
            Control<QPushButton>(*w, names::kScanImportCloseButton)->click();
        });
        ui.fileAllScanRowsAction->trigger();
        EXPECT_EQ(ui.filedCountLabel->text(), "已备案5 个IP");
        QTreeWidgetItem* filedZhang = RowWithIp(ui.filingList, "10.77.0.13");
        ASSERT_NE(filedZhang, nullptr);
        EXPECT_EQ(filedZhang->text(2), "02-77-00-00-00-0D");
        EXPECT_EQ(filedZhang->text(7), "张三");

        // Find the name in the filing list.
        ui.findInFilingAction->trigger();
        auto* finder = form.findChild<FindDialog*>(names::kFindDialog);
        ASSERT_NE(finder, nullptr);
        Control<QComboBox>(*finder, names::kFindText)->setEditText("张三");
        Control<QPushButton>(*finder, names::kFindNextButton)->click();
        EXPECT_EQ(ui.filingList->selectedItems(), QList<QTreeWidgetItem*>{filedZhang});
        finder->close();

        // Ping the found row, then a filed address nobody holds.
        prompter.shown.clear();
        ui.pingAction->trigger();
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_TRUE(QRegularExpression("^Ping\\[10\\.77\\.0\\.13\\]此IP响应时间\\d+毫秒$")
                        .match(prompter.shown[0].text)
                        .hasMatch())
            << prompter.shown[0].text.toStdString();
        ui.filingList->setCurrentItem(RowWithIp(ui.filingList, "10.77.0.9"));
        prompter.shown.clear();
        ui.pingAction->trigger();
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, "Ping[10.77.0.9]此IP超时");
    }
    CloseDB();
    SetDatabaseFolder(QString());
}
