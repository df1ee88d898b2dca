// RunScan on the main window: the range check, the display while the walk runs, the rows
// and the end state.
#include "gui/main_window/form1.h"

#include "core/scan/arp_raw.h"
#include "core/scan/range_check.h"
#include "core/scan/scan_driver.h"
#include "core/scan/scan_text.h"
#include "gui/main_window/image_list.h"
#include "gui/widgets/prompter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace zelvarin {

// These four signals carry the whole scan display: the current address, the percent done, each row
// and the end.
void Form1::connectDriver() {
    connect(driver_, &ScanDriver::currentAddress, this, &Form1::showScanAddress);
    connect(driver_, &ScanDriver::progress, this, &Form1::showScanProgress);
    connect(driver_, &ScanDriver::rowReady, this, &Form1::addScanRow);
    connect(driver_, &ScanDriver::finished, this, &Form1::scanFinished);
}

// Only true while a scan is marked as running and the driver has its stop flag set.
bool Form1::StopRequest() const {
    return ScanRunning && driver_->stopRequested();
}

void Form1::RunScan() {
    // The walk runs on its own thread; a second one cannot start until it has reported its end.
    if (driver_->isRunning()) return;

    // The buttons and the monitor timer change before the range check. This way EndScan's
    // restoring applies to a failed check as well as to a finished scan.
    Command1->setEnabled(false);
    Command2->setEnabled(true);
    ScanRunning = true;
    if (setMonitorTimerEnabled) setMonitorTimerEnabled(false);

    const RangeCheck range =
        CheckRange({Text2->text(), Text3->text(), Text4->text(), Text5->text(), Text6->text()});
    if (!range.ok) {
        CurrentPrompter().message(this, range.message, QStringLiteral("错误"),
                                  Prompter::Icon::Warning);
        EndScan();
        return;
    }

    ScanPlan plan;
    plan.prefix = range.prefix;
    plan.first = range.first;
    plan.last = range.last;
    // Index 0 maps to ARP and 1 to NetBios; anything else, including the default Option1[3], maps
    // to UDP 137.
    plan.method = Option1[0]->isChecked()   ? ScanMethod::Arp
                  : Option1[1]->isChecked() ? ScanMethod::NetBios
                                            : ScanMethod::Udp137;
    plan.showSilent = Check1->isChecked();
    if (plan.method == ScanMethod::Arp) TellOnceWhenArpFallsBack();

    Label4->show();
    Label5->clear();
    Label7->show();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The count and the list are reset before start, so rows from the new walk never mix with old
    // ones.
    RespondCount = 0;
    ListView1->clear();

    driver_->start(plan);
}

// Without CAP_NET_RAW the ARP method still works through the kernel's neighbour table,
// only slower; say so once per run of the program rather than on every scan.
void Form1::TellOnceWhenArpFallsBack() {
    // The static flag is shared by every Form1 and lasts for the whole process.
    static bool told = false;
    if (told || RawArpAllowed()) return;
    told = true;
    CurrentPrompter().message(this,
                              QStringLiteral("本程序没有发送原始ARP包的权限(CAP_NET_RAW)，"
                                             "ARP方式改由系统解析地址，速度较慢。\r\n"
                                             "可由管理员执行: setcap cap_net_raw+ep ") +
                                  QCoreApplication::applicationFilePath(),
                              QStringLiteral("提示"), Prompter::Icon::Information);
}

void Form1::showScanAddress(const QString& address) {
    Label4->setText(QStringLiteral("当前扫描IP：") + address);
}

void Form1::showScanProgress(int percent) {
    ProgressBar1->setValue(percent);
    Label7->setText(ProgressText(percent));
    Label7->adjustSize();
}

void Form1::addScanRow(const ScanRow& row) {
    auto* item = new QTreeWidgetItem(
        QStringList{row.number, row.ip, row.mac, row.computerName, row.workgroup});
    item->setIcon(0, ImageList1(row.isSilent() ? kImageSilent : kImageAnswering));
    // While rows arrive, the count follows the number of the latest answering row; toInt gives 0
    // if that text is not a number. scanFinished later replaces it with the driver's own count.
    if (!row.isSilent()) RespondCount = static_cast<qint16>(row.number.toInt());
    ListView1->addTopLevelItem(item);
}

// The first argument is ignored. When started is false, no summary is shown, only the error
// message.
void Form1::scanFinished(int, int responded, const QString& summary, bool started) {
    if (started) {
        RespondCount = static_cast<qint16>(responded);
        Label5->setText(summary);
    } else {
        CurrentPrompter().message(this, QStringLiteral("Winsock初始化出错"), QStringLiteral("错误"),
                                  Prompter::Icon::Warning);
    }
    EndScan();
}

// Every way out of a scan ends here.
void Form1::EndScan() {
    Label4->hide();
    Label7->hide();
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    Command1->setEnabled(true);
    Command2->setEnabled(false);
    ScanRunning = false;
    // The monitor timer restarts only when automatic monitoring is checked, whether the scan
    // finished, stopped or failed the range check.
    if (Check4->isChecked() && setMonitorTimerEnabled) setMonitorTimerEnabled(true);
    emit scanEnded();
}

}  // namespace zelvarin
