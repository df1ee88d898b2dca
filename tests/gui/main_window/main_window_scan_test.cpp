// Scans run through the main window's buttons, with the network replaced by a table.
#include "gui/main_window/main_window.h"

#include "core/scan/scan_driver.h"
#include "gui/widgets/list_images.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

#include <atomic>
#include <map>
#include <thread>

using namespace zelvarin;

namespace {

// The shared script behind every fake probe. The fixture owns one instance, and each ScriptProbe
// made by the factory keeps a reference to it. Tests can therefore change answers, delays and
// holds between scans or during one. They also read back what each scan asked for. release and
// made are atomic because the held probe keeps reading release while the test, which stays
// responsive during the hold, sets it.
struct ProbeScript {
    std::map<QString, ProbeAnswer> answers;
    bool startOk = true;
    // Milliseconds each probe sleeps before it answers; 0 means no sleep.
    int delayMs = 0;
    QString holdAt;  // the probe of this address waits until `release` is set
    // Ends any hold. TearDown also sets it so that a probe still held when a test finishes
    // returns.
    std::atomic<bool> release{false};
    // Counts factory calls, one for each scan that got as far as building a probe. A refused scan
    // leaves it unchanged.
    std::atomic<int> made{0};
    // The method of each factory call, in order, so tests can check which radio button each scan
    // used.
    std::vector<ScanMethod> methods;
    std::vector<bool> patient;  // whether each scan asked for the patient UDP 137 probe
    ArpRun arpRun;              // how each scan says it got its ARP answers
};

// A ScanProbe that answers from the shared ProbeScript. begin() ignores the address list and
// returns only startOk.
class ScriptProbe : public ScanProbe {
  public:
    ScriptProbe(ProbeScript& script, ScanMethod method) : s_(script), method_(method) {}
    ScanMethod method() const override { return method_; }
    bool begin(const QStringList&) override { return s_.startOk; }
    ProbeAnswer probe(const QString& address) override {
        if (s_.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(s_.delayMs));
        // Polls release every 10 ms, at most 500 times (about five seconds), so a probe that is
        // never released still returns.
        if (address == s_.holdAt)
            for (int i = 0; i < 500 && !s_.release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An address with no entry gets a default ProbeAnswer, which the window treats as silent.
        auto it = s_.answers.find(address);
        return it == s_.answers.end() ? ProbeAnswer{} : it->second;
    }
    // Default ArpRun unless a test sets one, as the helper-gives-up test does.
    ArpRun arpRun() const override { return s_.arpRun; }

  private:
    ProbeScript& s_;
    ScanMethod method_;
};

// Builds the window with fake services, counts scanEnded signals and records the monitor timer's
// state at each end.
class MainWindowScan : public ::testing::Test {
  protected:
    // Called from the initializer of form. script is declared before form, so the probe factory
    // captures an already constructed script.
    MainWindowServices services() {
        MainWindowServices s;
        s.localHost = [](bool flag) { return flag ? QString("10.0.0.99") : QString("LAB"); };
        // Records the patient flag and the method, counts the call, and hands out a probe bound to
        // the shared script.
        s.probeFactory = [this](ScanMethod m, const ProbeOptions& options) {
            script.patient.push_back(options.patientUdp137);
            ++script.made;
            script.methods.push_back(m);
            return std::make_unique<ScriptProbe>(script, m);
        };
        // rawArp is read at each call rather than captured, so a test can change it before a scan.
        s.rawArpAccess = [this] {
            return RawAccess{rawArp ? RawAccessKind::Direct : RawAccessKind::HelperMissing,
                             "/opt/zelvarin/zelvarin-netraw"};
        };
        return s;
    }
    void SetUp() override {
        // Connected before show. timer() can still be null here, so the recorded state is "off"
        // whenever the timer is missing or stopped.
        QObject::connect(&form, &MainWindow::scanEnded, [this] {
            ++ended;
            timerCalls << (timer() && timer()->isActive() ? "on" : "off");
        });
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Found by object name; null if the window has not created it.
    QTimer* timer() const { return form.findChild<QTimer*>(names::kMonitorTimer); }
    void TearDown() override { script.release = true; }

    void range(const char* first, const char* last) {
        ui.rangeFirst->setText(first);
        ui.rangeLast->setText(last);
    }
    // Compares against the count taken before the click, so it works after any number of earlier
    // scans. Refused scans also emit scanEnded, which lets the bad-range test use it. Returns
    // false if WaitFor gives up.
    bool clickScanAndWait() {
        const int before = ended;
        QTest::mouseClick(ui.scanButton, Qt::LeftButton);
        return zelvarin::testing::WaitFor([&] { return ended > before; });
    }
    // The running label reads as its fixed prefix followed by the address being probed. Waiting
    // for that text is how tests know a held address has been reached.
    bool labelShows(const QString& address) {
        return zelvarin::testing::WaitFor([&] {
            return ui.currentAddressLabel->text() == QStringLiteral("当前扫描IP：") + address;
        });
    }
    bool waitEnded(int count) {
        return zelvarin::testing::WaitFor([&] { return ended == count; });
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < ui.scanList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = ui.scanList->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << item->text(c);
            const bool answering = item->icon(0).cacheKey() == ListImage(1).cacheKey();
            const bool silent = item->icon(0).cacheKey() == ListImage(2).cacheKey();
            out << cells.join('|') + (answering ? " [1]" : silent ? " [2]" : " [?]");
        }
        return out;
    }
    // The state every finished scan, refused or run, must leave behind. Scan is enabled and Stop
    // disabled. Label, percent and bar are hidden, the bar is back at 0, and neither a run nor a
    // stop request is pending. when tags each failure.
    void expectIdle(const char* when) {
        EXPECT_TRUE(ui.scanButton->isEnabled()) << when;
        EXPECT_FALSE(ui.stopButton->isEnabled()) << when;
        EXPECT_FALSE(ui.currentAddressLabel->isVisible()) << when;
        EXPECT_FALSE(ui.percentLabel->isVisible()) << when;
        EXPECT_FALSE(ui.scanProgress->isVisible()) << when;
        EXPECT_EQ(ui.scanProgress->value(), 0) << when;
        EXPECT_FALSE(form.scanRunning()) << when;
        EXPECT_FALSE(form.stopRequested()) << when;
    }

    // Messages the window shows are read back from prompter.shown: title, text and icon.
    zelvarin::testing::FakePrompter prompter;
    ProbeScript script;
    // Constructed after script and destroyed before it, so probes the window still holds never
    // outlive the script they refer to.
    MainWindow form{services()};
    zelvarin::testing::MainWindowUi ui{form};
    QStringList timerCalls;  // whether the monitor's timer runs when each scan has ended
    int ended = 0;
    // Chooses between Direct and HelperMissing in rawArpAccess.
    bool rawArp = true;
};

// The leading true marks the address as answering; the other three fields fill the MAC, name and
// workgroup cells.
ProbeAnswer Host(const char* mac, const char* name, const char* workgroup) {
    return {true, mac, name, workgroup};
}

}  // namespace

TEST_F(MainWindowScan, RowsImagesNumberingAndSummary) {
    script.answers = {{"10.0.0.2", Host("00-0A-E4-20-53-57", "WS02", "WG")},
                      {"10.0.0.4", Host("00-0A-E4-20-53-58", "张三", "工作组")}};
    range("1", "5");
    ui.showSilentCheck->setChecked(true);
    ASSERT_TRUE(clickScanAndWait());
    // Only answering rows get a number in the first cell (1 and 2). Silent rows leave it empty and
    // show the silent text in the MAC column.
    EXPECT_EQ(
        rows(),
        (QStringList{"|10.0.0.1|IP无响应|| [2]", "1|10.0.0.2|00-0A-E4-20-53-57|WS02|WG [1]",
                     "|10.0.0.3|IP无响应|| [2]", "2|10.0.0.4|00-0A-E4-20-53-58|张三|工作组 [1]",
                     "|10.0.0.5|IP无响应|| [2]"}));
    // Five addresses scanned, two answered.
    EXPECT_EQ(ui.summaryLabel->text(), "扫描结束！\r\n共扫描5个IP，有响应IP数2个");
    EXPECT_EQ(form.respondCount(), 2);
    // With no radio changed, the scan uses UDP 137.
    EXPECT_EQ(script.methods, (std::vector<ScanMethod>{ScanMethod::Udp137}));
    expectIdle("after the scan");
    // The auto-monitor check is on by default, so the timer is running again when the scan ends.
    EXPECT_EQ(timerCalls, (QStringList{"on"}));

    // The next scan empties the list first; without Check1 only answering rows come.
    ui.showSilentCheck->setChecked(false);
    ui.arpRadio->setChecked(true);
    // A MAC without separators is shown split into pairs with dashes. Empty name and workgroup
    // give empty cells.
    script.answers = {{"10.0.0.3", Host("000AE4205357", "", "")}};
    ASSERT_TRUE(clickScanAndWait());
    // The old rows are gone, and the single answering row is numbered 1.
    EXPECT_EQ(rows(), (QStringList{"1|10.0.0.3|00-0A-E4-20-53-57|| [1]"}));
    EXPECT_EQ(script.methods.back(), ScanMethod::Arp);
}

TEST_F(MainWindowScan, DescendingRangeAndTheDisplayWhileRunning) {
    // Holding .8 in a descending run from 10 to 5 (10, 9, 8, 7, 6, 5) stops the scan at the third
    // of six addresses.
    script.holdAt = "192.168.000.8";
    range("10", "5");
    ui.rangeOctet1->setText("192");
    ui.rangeOctet2->setText("168");
    ui.rangeOctet3->setText("000");
    ui.showSilentCheck->setChecked(true);
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    EXPECT_FALSE(ui.scanButton->isEnabled());
    EXPECT_TRUE(ui.stopButton->isEnabled());
    EXPECT_TRUE(form.scanRunning());
    EXPECT_FALSE(timer()->isActive());  // no timed run during a manual scan
    EXPECT_TRUE(ui.scanProgress->isVisible());
    EXPECT_TRUE(ui.currentAddressLabel->isVisible());
    EXPECT_TRUE(ui.summaryLabel->text().isEmpty());
    // The other commands stay usable.
    EXPECT_TRUE(ui.compareAllButton->isEnabled());
    EXPECT_TRUE(ui.clearScanAction->isEnabled());
    // The hold keeps the scan mid-run, so the running-state checks above and the progress checks
    // below see a live scan.
    ASSERT_TRUE(labelShows("192.168.000.8"));
    EXPECT_TRUE(ui.percentLabel->isVisible());
    EXPECT_EQ(ui.percentLabel->text(), "50%");  // the third of six
    EXPECT_EQ(ui.scanProgress->value(), 50);
    // Lets .8 and the remaining three addresses finish.
    script.release = true;
    ASSERT_TRUE(waitEnded(1));
    QStringList ips;
    for (int i = 0; i < ui.scanList->topLevelItemCount(); ++i)
        ips << ui.scanList->topLevelItem(i)->text(1);
    EXPECT_EQ(ips, (QStringList{"192.168.000.10", "192.168.000.9", "192.168.000.8", "192.168.000.7",
                                "192.168.000.6", "192.168.000.5"}));
    EXPECT_EQ(ui.summaryLabel->text(), "扫描结束！\r\n共扫描6个IP，有响应IP数0个");
    expectIdle("after a descending scan");
}

// Stop during the held address .20 of 1..255 still lets .20 finish. It is counted and its answer
// shown, giving 20 scanned, 1 answering and a single row, since silent rows are off.
TEST_F(MainWindowScan, StopFinishesTheCurrentAddressAndCountsIt) {
    script.holdAt = "10.0.0.20";
    script.answers = {{"10.0.0.20", Host("00-00-00-00-00-20", "H20", "WG")}};
    ui.autoMonitorCheck->setChecked(false);  // the timer then stays off at the end
    range("1", "255");
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    ASSERT_TRUE(labelShows("10.0.0.20"));
    QTest::mouseClick(ui.stopButton, Qt::LeftButton);
    EXPECT_TRUE(form.stopRequested());
    script.release = true;
    ASSERT_TRUE(waitEnded(1));
    EXPECT_EQ(ui.summaryLabel->text(), "扫描结束！\r\n共扫描20个IP，有响应IP数1个");
    EXPECT_EQ(ui.scanList->topLevelItemCount(), 1);
    expectIdle("after Stop");
    // "off" because the auto-monitor check was cleared before the scan.
    EXPECT_EQ(timerCalls, (QStringList{"off"}));
}

// A second Stop click withdraws the first. The run of 1..4 held at .2 then completes, and the
// summary counts all 4 addresses.
TEST_F(MainWindowScan, TwoStopClicksCancel) {
    script.holdAt = "10.0.0.2";
    range("1", "4");
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    ASSERT_TRUE(labelShows("10.0.0.2"));
    QTest::mouseClick(ui.stopButton, Qt::LeftButton);
    QTest::mouseClick(ui.stopButton, Qt::LeftButton);
    script.release = true;
    ASSERT_TRUE(waitEnded(1));
    EXPECT_EQ(ui.summaryLabel->text(), "扫描结束！\r\n共扫描4个IP，有响应IP数0个");
}

// Without raw ARP the first ARP scan says once what the fallback cannot do.
TEST_F(MainWindowScan, ArpFallbackIsToldOnceWithWhatItCannotSee) {
    // rawArpAccess now reports HelperMissing.
    rawArp = false;
    range("1", "2");
    ASSERT_TRUE(clickScanAndWait());  // UDP 137: nothing to tell
    EXPECT_TRUE(prompter.shown.isEmpty());
    ui.arpRadio->setChecked(true);
    // Two ARP scans; only the first of them shows the fallback message.
    ASSERT_TRUE(clickScanAndWait());
    ASSERT_TRUE(clickScanAndWait());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("CAP_NET_RAW")));
    EXPECT_TRUE(prompter.shown[0].text.contains(
        QStringLiteral("刚离线的主机在约一分钟内仍可能显示为有响应")));
}

// A helper that starts but gives up during a scan (no turn at the host's ARP budget) is told
// once, with its reason, after the scan it fell back in.
TEST_F(MainWindowScan, AHelperThatGivesUpDuringAScanIsToldOnceWithItsReason) {
    // The probe reports that its answers came from the neighbour table because the helper was
    // busy. That is the fallback case the window must explain.
    const RawAccess busy{RawAccessKind::HelperBusy, "/opt/zelvarin/zelvarin-netraw"};
    script.arpRun = {ArpSource::NeighbourTable, busy};
    ui.arpRadio->setChecked(true);
    range("1", "2");
    ASSERT_TRUE(clickScanAndWait());
    // A second fallback scan shows nothing more.
    ASSERT_TRUE(clickScanAndWait());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompter.shown[0].text, ArpFallbackText(busy));
    expectIdle("after the message");
}

// 显示无响应IP ticked while an address is being probed counts from that address on.
TEST_F(MainWindowScan, ShowSilentTickedDuringTheScanCountsFromThere) {
    // The scan is held at .3 while the check is ticked. Silent .1 and .2 were passed before the
    // tick and get no rows, while silent .3 and .5 do.
    script.holdAt = "10.0.0.3";
    script.answers = {{"10.0.0.4", Host("00-00-00-00-00-04", "H4", "WG")}};
    range("1", "5");
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    ASSERT_TRUE(labelShows("10.0.0.3"));
    QTest::mouseClick(ui.showSilentCheck, Qt::LeftButton);
    ASSERT_TRUE(ui.showSilentCheck->isChecked());
    script.release = true;
    ASSERT_TRUE(waitEnded(1));
    EXPECT_EQ(rows(),
              (QStringList{"|10.0.0.3|IP无响应|| [2]", "1|10.0.0.4|00-00-00-00-00-04|H4|WG [1]",
                           "|10.0.0.5|IP无响应|| [2]"}));
}

// A first good scan leaves one row and a summary. Each refused scan that follows must leave both
// untouched.
TEST_F(MainWindowScan, BadRangeShowsItsMessageAndLeavesTheListAlone) {
    script.answers = {{"10.0.0.1", Host("00-00-00-00-00-01", "A", "W")}};
    range("1", "1");
    ASSERT_TRUE(clickScanAndWait());
    const QStringList before = rows();
    const QString summary = ui.summaryLabel->text();
    ASSERT_EQ(before.size(), 1);
    // Only the six refused scans are counted from here on.
    timerCalls.clear();

    const struct {
        QLineEdit* box;
        const char* text;
        const char* message;
    } cases[] = {
        {ui.rangeLast, "256", "无效的IP地址,含>255数字."},
        {ui.rangeFirst, "", "无效的IP地址,含非数字字符."},
        {ui.rangeFirst, "1.5", "无效的IP地址,含非数字字符."},
        {ui.rangeOctet1, "1,2", "无效的IP地址,含非数字“,”字符."},
        {ui.rangeOctet3, "+1", "无效的IP地址,含非数字“+”字符."},
        {ui.rangeFirst, "-1", "无效的IP地址,含非数字“-”字符."},
    };
    // Each case breaks one box, so the refusal comes from that box alone.
    for (const auto& c : cases) {
        const QString good = c.box->text();
        c.box->setText(c.text);
        prompter.shown.clear();
        // After 20 ms the timer's remaining time has dropped below a full period. A re-armed timer
        // then shows a larger value.
        QTest::qWait(20);
        const int remaining = timer()->remainingTime();
        ASSERT_TRUE(clickScanAndWait()) << c.text;
        // The refused scan stopped the timer and armed it again for a whole period.
        EXPECT_GT(timer()->remainingTime(), remaining) << c.text;
        ASSERT_EQ(prompter.shown.size(), 1) << c.text;
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(prompter.shown[0].title, "错误");
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
        EXPECT_EQ(rows(), before) << c.text;
        EXPECT_EQ(ui.summaryLabel->text(), summary) << c.text;
        expectIdle(c.text);
        // Restores the box so the next case fails only on its own entry.
        c.box->setText(good);
    }
    EXPECT_EQ(script.made, 1);  // nothing was probed after the first scan
    // Every refused scan ended with the timer running again.
    EXPECT_EQ(timerCalls, QStringList(6, "on"));
}

TEST_F(MainWindowScan, SocketLayerThatDoesNotStart) {
    script.answers = {{"10.0.0.1", Host("00-00-00-00-00-01", "A", "W")}};
    range("1", "1");
    ASSERT_TRUE(clickScanAndWait());
    // begin() now fails, so the scan stops before any address is probed.
    script.startOk = false;
    ASSERT_TRUE(clickScanAndWait());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, "Winsock初始化出错");
    EXPECT_EQ(prompter.shown[0].title, "错误");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    // The failed start still emptied the list and the summary.
    EXPECT_EQ(ui.scanList->topLevelItemCount(), 0);
    EXPECT_TRUE(ui.summaryLabel->text().isEmpty());
    expectIdle("after the failed start");
}

TEST_F(MainWindowScan, ScanListSortsOnlyByIpAddress) {
    // Among 1..100 only .9, .10, .100 and .2 answer. With silent rows hidden, the list has four
    // rows.
    for (int a : {9, 10, 100, 2})
        script.answers[QString("10.0.0.%1").arg(a)] = Host("00-00-00-00-00-01", "N", "W");
    range("1", "100");
    ASSERT_TRUE(clickScanAndWait());
    auto ips = [this] {
        QStringList out;
        for (int i = 0; i < ui.scanList->topLevelItemCount(); ++i)
            out << ui.scanList->topLevelItem(i)->text(1);
        return out;
    };
    QHeaderView* header = ui.scanList->header();
    header->sectionClicked(1);  // first click: descending
    EXPECT_EQ(ips(), (QStringList{"10.0.0.100", "10.0.0.10", "10.0.0.9", "10.0.0.2"}));
    // A click on another column does not sort but still flips the one shared direction, so the
    // next click on column 1 gives descending again.
    header->sectionClicked(3);  // not sorted, direction flipped
    EXPECT_EQ(ips(), (QStringList{"10.0.0.100", "10.0.0.10", "10.0.0.9", "10.0.0.2"}));
    header->sectionClicked(1);  // descending again
    EXPECT_EQ(ips(), (QStringList{"10.0.0.100", "10.0.0.10", "10.0.0.9", "10.0.0.2"}));
    header->sectionClicked(1);
    EXPECT_EQ(ips(), (QStringList{"10.0.0.2", "10.0.0.9", "10.0.0.10", "10.0.0.100"}));
}

TEST_F(MainWindowScan, ClosingDuringAScanEndsItCleanly) {
    // At 50 ms per address, the full 1..255 run would take about 12 seconds. Closing well inside 2
    // seconds shows the walk was abandoned rather than finished.
    script.delayMs = 50;
    bool unloaded = false;
    QObject::connect(&form, &MainWindow::closing, [&] {
        unloaded = true;
        // By the time closing is emitted, the scan is already marked as not running.
        EXPECT_FALSE(form.scanRunning());
    });
    range("1", "255");
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    ASSERT_TRUE(labelShows("10.0.0.2"));
    QElapsedTimer t;
    t.start();
    form.close();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(form.isScanDriverRunning());
    expectIdle("after closing");
    const QString label = ui.currentAddressLabel->text();
    QTest::qWait(150);  // nothing of the abandoned walk arrives later
    EXPECT_EQ(ui.currentAddressLabel->text(), label);
    // The abandoned scan still ends exactly once.
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowScan, PatientScanIsChosenInTheMenuRememberedAndSaysHowLongItTook) {
    range("1", "2");
    ASSERT_TRUE(clickScanAndWait());
    EXPECT_FALSE(ui.summaryLabel->text().contains("用时"));

    // Ticking the menu entry makes the next UDP 137 probe ask for the patient form. The summary
    // then adds the time the scan took.
    ui.patientScanAction->trigger();
    ASSERT_TRUE(ui.patientScanAction->isChecked());
    ASSERT_TRUE(clickScanAndWait());
    EXPECT_TRUE(
        ui.summaryLabel->text().startsWith("扫描结束！\r\n共扫描2个IP，有响应IP数0个，用时"))
        << ui.summaryLabel->text().toStdString();
    EXPECT_TRUE(ui.summaryLabel->text().endsWith("秒"));
    ui.arpRadio->setChecked(true);  // only UDP 137 has a patient form
    ASSERT_TRUE(clickScanAndWait());
    // One entry per factory call: plain, patient, then ARP, which has no patient form and so gets
    // false while the entry is still ticked.
    EXPECT_EQ(script.patient, (std::vector<bool>{false, true, false}));

    // The next start of the program finds it as it was left.
    MainWindow again(services());
    // A freshly built window shows the entry ticked, so the choice is kept beyond the window that
    // made it.
    EXPECT_TRUE(zelvarin::testing::MainWindowUi(again).patientScanAction->isChecked());
    // Unticking is remembered the same way, as the third window shows.
    ui.patientScanAction->trigger();
    MainWindow third(services());
    EXPECT_FALSE(zelvarin::testing::MainWindowUi(third).patientScanAction->isChecked());
}
