// The desktop services of the main window: notification icon, start with the session, the
// about box, printing the findings, and the scan list's row tips.
#include "core/filing/database.h"
#include "core/lists/row_tip.h"
#include "core/monitor/comparison.h"
#include "core/version.h"
#include "gui/desktop/about_dialog.h"
#include "gui/desktop/autostart.h"
#include "gui/desktop/desktop_names.h"
#include "gui/desktop/findings_print_command.h"
#include "gui/desktop/scan_list_tooltip.h"
#include "gui/desktop/tray_icon.h"
#include "gui/main_window/main_window.h"
#include "gui/monitor/auto_monitor.h"
#include "gui/monitor/comparison_commands.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/scan_list_rows.h"

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

namespace zelvarin {
namespace {

using testing::FakePrompter;
using testing::MainWindowUi;
using testing::WaitFor;

// Gives a local-host callback that returns an empty string whatever its flag, and a fixed answer
// to whether a notification area exists; the tests that pass false expect no tray icon.
MainWindowServices Services(bool tray) {
    MainWindowServices s;
    s.localHost = [](bool) { return QString(); };
    s.trayAvailable = [tray] { return tray; };
    return s;
}

// findChildren searches recursively, so an icon owned by any descendant of the window counts too.
int TrayIcons(const MainWindow& w) {
    return int(w.findChildren<QSystemTrayIcon*>().size());
}

TEST(Tray, MinimiseHidesRestoreBringsBackTheLastState) {
    FakePrompter prompter;
    MainWindow window(Services(true));
    MainWindowUi ui(window);
    window.showMaximized();
    // The maximised state is awaited before minimising, because the restore step below expects
    // exactly that state to come back.
    ASSERT_TRUE(WaitFor([&] { return window.isMaximized(); }));
    EXPECT_EQ(TrayIcons(window), 0);

    // With a notification area, minimising hides the window, and the icon appears only now; before
    // this the count was zero.
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }));
    ASSERT_NE(window.trayIcon()->icon(), nullptr);
    EXPECT_EQ(window.trayIcon()->icon()->toolTip(), "Zelvarin正在运行");

    // A left click on the icon: back, maximised as it was, in front.
    window.trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(WaitFor([&] { return window.isVisible() && window.isMaximized(); }));

    // 打开主界面 while shown: nothing. A left click while shown: hidden again.
    ui.openWindowAction->trigger();
    EXPECT_TRUE(window.isVisible());
    window.trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }));
    ui.openWindowAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }));
    EXPECT_EQ(TrayIcons(window), 1);  // one icon, however often

    // The menu's default entry is 打开主界面, in bold. 退出 ends the program while hidden.
    EXPECT_EQ(ui.trayMenu->defaultAction(), ui.openWindowAction);
    EXPECT_TRUE(ui.openWindowAction->font().bold());
    // The flag is read straight after trigger() with no wait, so exiting must emit closing
    // synchronously.
    bool closing = false;
    QObject::connect(&window, &MainWindow::closing, [&] { closing = true; });
    ui.exitAction->trigger();
    EXPECT_TRUE(closing);
    EXPECT_EQ(TrayIcons(window), 0);  // gone with the program
}

TEST(Tray, WithoutANotificationAreaTheWindowJustMinimises) {
    MainWindow window(Services(false));
    window.show();
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return window.isMinimized(); }));
    // The short wait lets a hide that might follow the minimise happen before visibility is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(TrayIcons(window), 0);
}

TEST(Tray, AHiddenTimedRunSaysOnceWhatItNewlyFound) {
    FakePrompter prompter;
    // A database of its own: what earlier runs of the test recorded is no news to it.
    QTemporaryDir dbFolder;
    // Points the database at the temporary folder for this test only; the destructor resets it to
    // an empty path even when an assertion returns early.
    struct DatabaseFolder {
        explicit DatabaseFolder(const QString& path) { SetDatabaseFolder(path); }
        ~DatabaseFolder() { SetDatabaseFolder(QString()); }
    } database(dbFolder.path());
    MainWindowServices services = Services(true);
    // Every address answers with one MAC, until a new machine takes them over.
    auto newcomer = std::make_shared<std::atomic<bool>>(false);
    services.probeFactory = [newcomer](ScanMethod,
                                       const ProbeOptions&) -> std::unique_ptr<ScanProbe> {
        struct Answering : ScanProbe {
            std::shared_ptr<std::atomic<bool>> newcomer;
            ScanMethod method() const override { return ScanMethod::Udp137; }
            ProbeAnswer probe(const QString&) override {
                // Every address answers: with 00-0A-E4-20-53-57 at first, then with the locally
                // administered 02-77-00-00-00-4E once newcomer is set.
                return {true, *newcomer ? "02-77-00-00-00-4E" : "00-0A-E4-20-53-57", "WS", "WG"};
            }
        };
        auto probe = std::make_unique<Answering>();
        probe->newcomer = newcomer;
        return probe;
    };
    MainWindow window(services);
    MainWindowUi ui(window);
    QStringList announced;
    QObject::connect(window.trayIcon(), &TrayIcon::findingsAnnounced,
                     [&](const QString& m) { announced << m; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ui.rangeFirst->setText("1");
    ui.rangeLast->setText("2");

    // Shown: a timed run finds two unfiled hosts, four findings, and says nothing.
    window.monitor()->setInterval(20);
    window.monitor()->setTimerEnabled(false);
    window.monitor()->setTimerEnabled(true);
    // The list grows run after run, so the check uses >= and tolerates runs that end before it is
    // read.
    ASSERT_TRUE(WaitFor([&] { return ui.findingsList->topLevelItemCount() >= 4; }));
    EXPECT_TRUE(announced.isEmpty());

    // Hidden: runs that see the same incidents again say nothing more.
    int runsSinceHiding = 0;
    QObject::connect(window.monitor(), &AutoMonitor::timedRunEnded, [&] { ++runsSinceHiding; });
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }));
    // Clearing before each comparison makes every run find the same incidents afresh, and these
    // must still count as already announced.
    ui.clearBeforeCompareCheck->setChecked(true);
    // Three ended runs, allowed up to 10 s, show the silence lasting over several runs, not just
    // one.
    ASSERT_TRUE(WaitFor([&] { return runsSinceHiding >= 3; }, 10000));
    EXPECT_TRUE(announced.isEmpty());

    // A new machine: one message, with the count and the first new incident, then silence.
    *newcomer = true;
    ASSERT_TRUE(WaitFor([&] { return !announced.isEmpty(); }, 10000));
    // Three more runs must pass after the first message before the count is checked, so a repeated
    // announcement would be caught.
    const int runsAtMessage = runsSinceHiding;
    ASSERT_TRUE(WaitFor([&] { return runsSinceHiding >= runsAtMessage + 3; }, 10000));
    ASSERT_EQ(announced.size(), 1);
    // The message starts with the number of findings, then the first new incident, here for the
    // newcomer's MAC.
    EXPECT_TRUE(announced[0].startsWith("发现4条异常：\n02-77-00-00-00-4E滥用IP:"))
        << announced[0].toStdString();
    EXPECT_TRUE(window.trayIcon()->showsWaitingFindings());
    window.monitor()->setTimerEnabled(false);
    ui.autoMonitorCheck->setChecked(false);
    // Monitoring is stopped first so no later run can set the mark again; restoreWindow must then
    // clear it.
    window.trayIcon()->restoreWindow();
    EXPECT_FALSE(window.trayIcon()->showsWaitingFindings());
}

// The Exec value of a desktop entry back to its one argument, as a desktop reads it.
QString ExecArgument(QString exec) {
    QString unescaped;  // the string-value escapes first
    for (int i = 0; i < exec.size(); ++i) {
        // A backslash keeps the next character as it is; a backslash at the very end falls to the
        // else branch and is kept.
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            unescaped += exec[++i];
        } else if (exec[i] == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
            unescaped += u'%';
            ++i;
        } else {
            unescaped += exec[i];
        }
    }
    // The whole value must be one double-quoted argument; anything else returns a marker that can
    // never equal the expected path.
    if (!unescaped.startsWith(u'"') || !unescaped.endsWith(u'"')) return "<unquoted>";
    QString arg;
    // Inside the quotes a backslash escapes the following character, as for \" or \$; the loop
    // stops before the closing quote.
    for (int i = 1; i + 1 < unescaped.size(); ++i) {
        if (unescaped[i] == u'\\') ++i;
        arg += unescaped[i];
    }
    return arg;
}

TEST(Autostart, TheCheckBoxWritesAndRemovesAValidEntry) {
    // The path contains a space, %, a double quote, $, a backtick and a backslash, all characters
    // that the desktop entry format makes an Exec value quote or escape.
    const QString exe = QStringLiteral("/opt/my apps/zel%var\"in$x`y\\z/zelvarin");
    MainWindowServices services = Services(false);
    services.executablePath = [exe] { return exe; };
    const QString entry = AutostartEntryPath();
    EXPECT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/"));
    // Any entry left by an earlier run is removed first, so the box must start unticked.
    QFile::remove(entry);
    {
        // The first window lives only in this block; the second window below must find the entry
        // on its own.
        MainWindow window(services);
        MainWindowUi ui(window);
        EXPECT_FALSE(ui.autostartCheck->isChecked());
        ui.autostartCheck->click();
        ASSERT_TRUE(QFile::exists(entry));
    }
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype at = text.indexOf("\nExec=");
    ASSERT_GE(at, 0);
    // mid(at + 6) skips the six characters of "\nExec=", and section keeps the rest of that one
    // line.
    const QString exec = text.mid(at + 6).section('\n', 0, 0);
    EXPECT_EQ(ExecArgument(exec), exe);

    // The validator runs only where desktop-file-validate is installed; it must exit with 0 and
    // print nothing, so warnings fail the test too.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess p;
        p.start(validator, {entry});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        EXPECT_EQ(p.readAllStandardOutput(), "");
    }

    // A new window shows that the program starts with the session; unticking removes it.
    MainWindow again(services);
    MainWindowUi ui(again);
    EXPECT_TRUE(ui.autostartCheck->isChecked());
    ui.autostartCheck->click();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(AboutBox, ControlsTextsAndTheDatabaseFile) {
    MainWindow window(Services(false));
    window.show();
    QString version, caption, title, database;
    bool modal = false;
    // The modal box's exec() blocks click() below, so a zero-delay timer inspects the box from
    // inside that event loop and rejects it to let click() return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        modal = box->isModal();
        caption = box->windowTitle();
        version = box->findChild<QLabel*>(names::kAboutVersion)->text();
        title = box->findChild<QLabel*>(names::kAboutTitle)->text();
        database = box->findChild<QLabel*>(names::kAboutDatabase)->text();
        for (const char* name :
             {names::kAboutBanner, names::kAboutDescription, names::kAboutRuleDark,
              names::kAboutRuleLight, names::kAboutDisclaimer})
            EXPECT_NE(box->findChild<QWidget*>(name), nullptr) << name;
        // The banner spans the box, which a long database path widens: its sky reaches the
        // right edge.
        QWidget* banner = box->findChild<QWidget*>(names::kAboutBanner);
        EXPECT_EQ(banner->geometry(), QRect(0, 0, box->width(), banner->height()));
        // The pixel one column in from the right edge and two rows down must be clearly blue, with
        // blue above red by more than 60.
        const QColor edge = banner->grab().toImage().pixelColor(banner->width() - 1, 2);
        EXPECT_GT(edge.blue(), edge.red() + 60) << edge.name().toStdString();
        EXPECT_EQ(
            box->findChild<QLabel*>(names::kAboutDescription)->text(),
            "快速扫描局域网IP和MAC,登记备案,并与备案表对比,适时发现非法使用IP和MAC的电脑上线!");
        box->reject();
    });
    MainWindowUi(window).aboutButton->click();
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, "关于 Zelvarin");
    EXPECT_EQ(title, "Zelvarin");
    EXPECT_EQ(version, "版本 " ZELVARIN_VERSION);
    // The version macro must have exactly three dot-separated parts.
    EXPECT_EQ(QString(ZELVARIN_VERSION).count('.'), 2);
    EXPECT_EQ(database, "数据库文件：" + DatabasePath());

    // Opened from the tray menu while hidden: closing it leaves the window hidden.
    window.hide();
    // Closing the active modal widget ends the box's event loop, which lets trigger() return.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    MainWindowUi(window).trayAboutAction->trigger();
    EXPECT_FALSE(window.isVisible());
}

// Replaces the default printer with a PDF file at path_, or with the no-printer failure when
// printer is false, so print() runs without real printing hardware.
class PdfPrint : public FindingsPrintCommand {
  public:
    PdfPrint(QTreeWidget* list, QString path, bool printer)
        : FindingsPrintCommand(list, nullptr), path_(std::move(path)), printer_(printer) {}

  protected:
    // On failure it fills *why and returns null; print() then reports the failure through the
    // prompter, as the second half of the test checks.
    std::unique_ptr<QPagedPaintDevice> openDefaultPrinter(PrintFailure* why) override {
        if (!printer_) {
            *why = MakePrintFailure(kPrintErrNoPrinter);
            return nullptr;
        }
        return std::make_unique<QPdfWriter>(path_);
    }

  private:
    QString path_;
    bool printer_;
};

TEST(Printing, FindingsGoToThePrinterOrTheFailureBoxSaysWhy) {
    FakePrompter prompter;
    MainWindow window(Services(false));
    MainWindowUi ui(window);
    window.show();
    for (int i = 0; i < 3; ++i)
        AddFinding(ui.findingsList, ListImage(kImageFinding), QDateTime::currentDateTime())
            ->setText(2, QString("finding %1").arg(i));
    // PrintListOf copies the headers, column widths, cell texts and image ids; index 2 is the
    // findings column.
    const PrintList list = PrintListOf(ui.findingsList, "Zelvarin分析结果");
    ASSERT_EQ(list.columns.size(), 3u);
    EXPECT_EQ(list.columns[2].header, "分析结果");
    EXPECT_EQ(list.columns[2].width, ui.findingsList->columnWidth(2));
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[1].texts.value(2), "finding 1");
    EXPECT_EQ(list.rows[1].icon, kImageFinding);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    PdfPrint printed(ui.findingsList, pdf, true);
    EXPECT_TRUE(printed.print());
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // The same PDF path again, but without a printer: print() fails and shows exactly one warning
    // with an empty title.
    PdfPrint noPrinter(ui.findingsList, pdf, false);
    EXPECT_FALSE(noPrinter.print());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.startsWith(
        "gPrintListView() failed with the following error:-\r\n\r\nError Number: "));
    EXPECT_EQ(prompter.shown[0].title, "");
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
}

TEST(RowTips, FollowThePointerFromCellToCell) {
    MainWindow window(Services(false));
    MainWindowUi ui(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const ScanRow first{"1", "10.0.0.1", "00-0A-E4-20-53-57", "<b>x", "WG"};
    const ScanRow second = SilentRow("10.0.0.2");
    AppendScanRows(ui.scanList, {first, second});
    auto* tips = window.findChild<ScanListTooltip*>();
    ASSERT_NE(tips, nullptr);
    QWidget* viewport = ui.scanList->viewport();
    auto cell = [&](int row, int column) {
        const QRect r = ui.scanList->visualItemRect(ui.scanList->topLevelItem(row));
        return QPoint(ui.scanList->header()->sectionViewportPosition(column) + 5, r.center().y());
    };
    // currentTip changes at once on a move, but the visible tooltip follows only after the pointer
    // has rested.
    QTest::mouseMove(viewport, cell(0, 1));
    EXPECT_EQ(tips->currentTip(), RowTipHtml(first));
    EXPECT_FALSE(QToolTip::isVisible());  // not before the pointer has rested
    ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), RowTipHtml(first));
    QTest::mouseMove(viewport, cell(1, 2));
    EXPECT_EQ(tips->currentTip(), RowTipHtml(second));
    QTest::mouseMove(viewport, QPoint(5, viewport->height() - 3));  // below the rows
    EXPECT_EQ(tips->currentTip(), "");
}

// The list may go before its tip: the viewport's last events, sent while the list is half
// destroyed, are no longer read through it (the sanitizer build fails on that).
TEST(RowTips, AListDestroyedBeforeItsTip) {
    // The list is on the heap so it can be deleted while tips, on the stack, still exists.
    auto* list = new QTreeWidget;
    ScanListTooltip tips(list);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QTest::mouseMove(list->viewport(), QPoint(5, 5));
    delete list;
    EXPECT_EQ(tips.currentTip(), "");
}

}  // namespace
}  // namespace zelvarin
