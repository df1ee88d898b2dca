// The main window as built: controls, lists, menus, start-up and layout.
#include "gui/main_window/main_window.h"

#include "gui/filing/filing_list_panel.h"

#include "core/layout/twips.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/list_view_helpers.h"
#include "gui/widgets/splitter_strip.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"
#include "common/wait_for.h"

using namespace zelvarin;

namespace {

using zelvarin::testing::MainWindowUi;

// Only localHost is faked: the address for true, the computer name for false. The helper uses
// EXPECT rather than ASSERT because gtest's ASSERT needs a function returning void.
std::unique_ptr<MainWindow> ShownForm(const QString& ip = "10.1.2.3",
                                      const QString& name = "WS01") {
    MainWindowServices services;
    services.localHost = [ip, name](bool flag) { return flag ? ip : name; };
    auto form = std::make_unique<MainWindow>(services);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
}

// Looks a child up by object name. A missing child records a failure naming it and returns null.
template <typename T>
T* Find(const QObject& form, const QString& name) {
    T* found = form.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// QAbstractButton covers push, check and radio buttons. A missing child, or one of another kind,
// yields a marker with the name, so the comparison fails and shows which control.
QString Caption(const QObject& form, const QString& name) {
    QObject* o = form.findChild<QObject*>(name);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    return "<missing " + name + ">";
}

QStringList Headers(const QTreeWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->headerItem()->text(c);
    return out;
}

// A menu entry as Entries() lists it: its object name, then its caption.
QString Entry(const char* name, const char* caption) {
    return QString::fromLatin1(name) + u' ' + QString::fromUtf8(caption);
}

// Separators show as "-" after their object name. A submenu shows as the text of its menu action.
QStringList Entries(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->objectName() + " " + (a->isSeparator() ? QString("-") : a->text());
    return out;
}

// Drags the splitter by `dy` pixels with the left button, then releases.
void DragSplitter(MainWindow& form, int dy) {
    // Events are sent straight to the strip. The buttons argument carries the held state, so the
    // move is seen as a drag with the left button down.
    QWidget* strip = MainWindowUi(form).splitter;
    auto send = [strip](QEvent::Type type, QPointF at, Qt::MouseButton button,
                        Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, strip->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    // The strip's top follows the pointer's offset inside the strip.
    send(QEvent::MouseButtonPress, {5, 0}, Qt::LeftButton, Qt::LeftButton);
    // The pointer moves dy pixels below the press point inside the strip.
    send(QEvent::MouseMove, {5, double(dy)}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {5, 0}, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

// The design size, 786 by 525, is both the opening size and the minimum.
TEST(MainWindow, WindowCaptionIconAndSize) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    EXPECT_EQ(form->windowTitle(), "Zelvarin");
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->size(), QSize(786, 525));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The design size is the smallest; nothing keeps the window from growing, so a window
    // manager offers to maximise it.
    EXPECT_EQ(form->minimumSize(), QSize(786, 525));
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // List images 1 to 4 exist at 16 by 16; there is no fifth.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(ListImage(i).pixmap(16, 16).size(), QSize(16, 16)) << i;
    }
    EXPECT_TRUE(ListImage(5).isNull());
}

// The auto-monitor caption keeps blanks where the interval combo sits (see the Combo1 test). The
// percent and summary labels start empty.
TEST(MainWindow, CaptionsOfEveryControl) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    const std::pair<const char*, QString> captions[] = {
        {names::kRangeFirst, "1"},
        {names::kRangeLast, "255"},
        {names::kRangeDot1, "."},
        {names::kRangeDot2, "."},
        {names::kRangeDot3, "."},
        {names::kRangeArrow, "-->"},
        {names::kMethodFrame, "扫描方式"},
        {names::kUdp137Radio, "UDP 137(快)"},
        {names::kArpRadio, "ARP方式(中)"},
        {names::kNetBiosRadio, "NetBios API"},
        {names::kShowSilentCheck, "显示无响应IP"},
        {names::kScanButton, "扫描"},
        {names::kStopButton, "停止"},
        {names::kCurrentAddressLabel, "当前扫描IP："},
        {names::kPercentLabel, ""},
        {names::kSummaryLabel, ""},
        {names::kScanListTitle, " 扫描结果 "},
        {names::kFilingListTitle, " 备案情况 "},
        {names::kFiledMacOfIpCheck, "以MAC为准"},
        {names::kFiledIpOfMacCheck, "以IP为准"},
        {names::kCompareSelectedButton, "比较选中项"},
        {names::kCompareAllButton, "手动全比较"},
        {names::kClearBeforeCompareCheck, "每次比较前清除原记录"},
        {names::kAutoMonitorCheck, "自动监视,每隔         分钟 "},
        {names::kAutostartCheck, "开机自动运行"},
        {names::kAboutButton, "关于"},
    };
    for (const auto& [name, text] : captions) EXPECT_EQ(Caption(*form, name), text) << name;
    // Three methods, no fourth.
    EXPECT_EQ(Find<QGroupBox>(*form, names::kMethodFrame)->findChildren<QRadioButton*>().size(), 3);
    // These have no caption to compare; they only have to exist under their names.
    for (const char* name :
         {names::kScanListFrame, names::kFilingListFrame, names::kFindingsFrame, names::kScanPanel,
          names::kMonitorPanel, names::kSplitter, names::kFiledCountLabel, names::kScanProgress,
          names::kStatusBar, names::kIntervalCombo})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
}

// Each range box takes at most three characters. UDP 137 is the default method, and the bar runs
// from 0 to 100.
TEST(MainWindow, InitialStates) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    for (const char* name : {names::kRangeOctet1, names::kRangeOctet2, names::kRangeOctet3,
                             names::kRangeFirst, names::kRangeLast})
        EXPECT_EQ(Find<QLineEdit>(*form, name)->maxLength(), 3) << name;
    EXPECT_TRUE(Find<QRadioButton>(*form, names::kUdp137Radio)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(*form, names::kArpRadio)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(*form, names::kNetBiosRadio)->isChecked());
    const std::pair<const char*, bool> checks[] = {
        {names::kShowSilentCheck, false},         {names::kFiledMacOfIpCheck, true},
        {names::kFiledIpOfMacCheck, true},        {names::kAutoMonitorCheck, true},
        {names::kClearBeforeCompareCheck, false}, {names::kAutostartCheck, false}};
    for (const auto& [name, on] : checks)
        EXPECT_EQ(Find<QCheckBox>(*form, name)->isChecked(), on) << name;
    EXPECT_TRUE(Find<QPushButton>(*form, names::kScanButton)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(*form, names::kStopButton)->isEnabled());
    for (const char* name :
         {names::kCurrentAddressLabel, names::kPercentLabel, names::kScanProgress})
        EXPECT_FALSE(Find<QWidget>(*form, name)->isVisible()) << name;
    auto* bar = Find<QProgressBar>(*form, names::kScanProgress);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    auto* combo = Find<QComboBox>(*form, names::kIntervalCombo);
    EXPECT_FALSE(combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    // The combo offers these intervals in minutes and starts on the first one.
    EXPECT_EQ(items, (QStringList{"5", "10", "15", "30", "45", "60", "90", "120"}));
    EXPECT_EQ(combo->currentText(), "5");
    EXPECT_FALSE(form->scanRunning());
}

TEST(MainWindow, Combo1SitsInTheBlanksOfCheck4) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    const QRect check = ui.autoMonitorCheck->geometry();
    const QRect combo = ui.intervalCombo->geometry();
    // Inside the caption, clear of the box and of "自动监视,每隔" and "分钟".
    const QFontMetrics fm(ui.autoMonitorCheck->font());
    // The combo starts right of the caption's leading text and ends left of its trailing "分钟". It
    // still overlaps the check box's own rectangle.
    EXPECT_GT(combo.left(), check.left() + fm.horizontalAdvance("自动监视,每隔"));
    EXPECT_LT(combo.right(), check.right() - fm.horizontalAdvance("分钟"));
    EXPECT_TRUE(combo.intersects(check));
    // The next check box starts only to the right of the auto-monitor check.
    EXPECT_GE(ui.clearBeforeCompareCheck->x(), check.right());
}

TEST(MainWindow, StartUpFillsTheRangeAndTheStatusBar) {
    auto form = ShownForm("10.1.2.3", "WS01");
    MainWindowUi ui(*form);
    EXPECT_EQ(ui.rangeOctet1->text(), "10");
    EXPECT_EQ(ui.rangeOctet2->text(), "1");
    EXPECT_EQ(ui.rangeOctet3->text(), "2");
    EXPECT_EQ(ui.rangeFirst->text(), "1");
    EXPECT_EQ(ui.rangeLast->text(), "255");
    EXPECT_EQ(Find<QLabel>(*form, names::kHostPanel)->text(), "本机IP:10.1.2.3 ;计算机名:WS01");
    EXPECT_FALSE(Find<QLabel>(*form, names::kTitlePanel)->text().isEmpty());
    const QLocale locale = QLocale::system();
    EXPECT_EQ(Find<QLabel>(*form, names::kDatePanel)->text(),
              locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    // Waits rather than reading once, since the clock panel may lag the current time or the minute
    // may change between the two reads.
    EXPECT_TRUE(zelvarin::testing::WaitFor([&] {
        return Find<QLabel>(*form, names::kTimePanel)->text() ==
               locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    }));

    // Without a local address the range keeps its defaults.
    auto offline = ShownForm("", "");
    MainWindowUi offlineUi(*offline);
    EXPECT_EQ(offlineUi.rangeOctet1->text(), "192");
    EXPECT_EQ(offlineUi.rangeOctet2->text(), "168");
    EXPECT_EQ(offlineUi.rangeOctet3->text(), "0");
    EXPECT_EQ(Find<QLabel>(*offline, names::kHostPanel)->text(), "本机IP: ;计算机名:");
}

TEST(MainWindow, LoadStepsRunInOrderAndOnce) {
    QStringList steps;
    MainWindow* window = nullptr;
    // window stays null until the constructor returns. The steps recorded below therefore show
    // localHost is called after construction, during the first show.
    auto timerState = [&] {
        auto* timer = window->findChild<QTimer*>(names::kMonitorTimer);
        return QString(!timer ? "no timer" : timer->isActive() ? "timer on" : "timer off");
    };
    MainWindowServices services;
    services.localHost = [&](bool flag) {
        steps << (flag ? "ip " : "name ") + timerState();
        return flag ? QString("10.0.0.5") : QString("PC");
    };
    MainWindow form(services);
    window = &form;
    MainWindowUi ui(form);
    QObject::connect(form.filingPanel(), &FilingListPanel::reloaded, [&] {
        steps << "reload " + QString::number(ui.filingList->columnCount()) + " " +
                     QString::number(ui.intervalCombo->count()) + " " + timerState();
    });
    // Show, hide, show again: the three steps appear once, so loading runs only on the first show.
    form.show();
    form.hide();
    form.show();
    // Address first, then name, then the filing reload with 18 columns while the combo is still
    // empty. The timer stays off throughout.
    EXPECT_EQ(steps, (QStringList{"ip timer off", "name timer off", "reload 18 0 timer off"}));
    // Armed last, with the first interval: 5 minutes.
    EXPECT_EQ(ui.intervalCombo->currentText(), "5");
    EXPECT_EQ(timerState(), "timer on");
    // Five minutes is 5 × 60 × 1000 = 300000 ms.
    EXPECT_EQ(form.findChild<QTimer*>(names::kMonitorTimer)->interval(), 300000);
}

TEST(MainWindow, ListColumnsWidthsAndStyles) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    const struct {
        QTreeWidget* list;
        QStringList headers;
        // -1 leaves the column at the list's default width, and 0 hides it, as with the filing
        // list's ID column.
        std::vector<int> twips;   // -1: the list's default
        std::vector<int> fitted;  // columns widened where their widest text would be cut
        ListStyles style;
    } lists[] = {
        {ui.scanList,
         {"", "IP地址", "MAC地址", "计算机名称", "工作组"},
         {400, 1300, 1650, 900, 800},
         {1, 2},
         ListStyle::FullRowSelect | ListStyle::GridLines},
        {ui.filingList,
         {"序号", "IP地址", "MAC地址", "使用部门", "责任人", "房间号", "网络接口号", "计算机名",
          "工作组名", "操作系统", "杀毒软件名称及版本", "ARP防火墙名称及版本", "是否联网", "用途",
          "联系人", "电话", "备注", "ID"},
         {650, 1300, 1600, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0},
         {0, 1, 2},
         ListStyle::FullRowSelect | ListStyle::CheckBoxes | ListStyle::GridLines},
        {ui.findingsList,
         {"", "时间", "分析结果"},
         {150, 1800, 7000},
         {1},
         ListStyle::FullRowSelect | ListStyle::GridLines},
    };
    for (const auto& l : lists) {
        const QString name = l.list->objectName();
        EXPECT_EQ(Headers(l.list), l.headers) << name.toStdString();
        for (int c = 0; c < int(l.twips.size()); ++c) {
            if (l.twips[c] == 0) {
                EXPECT_TRUE(l.list->isColumnHidden(c)) << name.toStdString() << c;
            } else if (l.twips[c] > 0) {
                const bool fitted =
                    std::find(l.fitted.begin(), l.fitted.end(), c) != l.fitted.end();
                // A fitted column may grow past its given width but never fall below it. Every
                // other column matches its width exactly.
                if (fitted)
                    EXPECT_GE(l.list->columnWidth(c), TwipsToPixels(l.twips[c]));
                else
                    EXPECT_EQ(l.list->columnWidth(c), TwipsToPixels(l.twips[c]))
                        << name.toStdString() << " " << c;
                EXPECT_FALSE(l.list->isColumnHidden(c));
            }
        }
        EXPECT_EQ(ListStyleOf(l.list), l.style) << name.toStdString();
        EXPECT_FALSE(l.list->rootIsDecorated());
        EXPECT_EQ(l.list->iconSize(), QSize(16, 16));
        EXPECT_EQ(l.list->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    // A filed row gets its check box without the filing code asking for one.
    new QTreeWidgetItem(ui.filingList, QStringList{"1", "10.0.0.1"});
    EXPECT_EQ(ui.filingList->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

TEST(MainWindow, MenusInOrder) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    QStringList bar;
    // The bar holds three menus, in this order.
    for (QAction* a : form->menuBar()->actions()) bar << a->text();
    EXPECT_EQ(bar, (QStringList{"扫描", "备案", "监视"}));

    EXPECT_EQ(
        Entries(Find<QMenu>(*form, names::kScanMenu)),
        (QStringList{
            Entry(names::kSaveScanAction, "保存..."), Entry(names::kLoadScanAction, "载入..."),
            Entry(names::kScanMenuLine1, "-"), Entry(names::kFindInScanAction, "在扫描列表中查找"),
            Entry(names::kClearScanAction, "清空列表"),
            Entry(names::kExportScanAction, "导出为EXCEL..."), Entry(names::kScanMenuLine2, "-"),
            Entry(names::kFileScanRowAction, "此记录转入备案表"),
            Entry(names::kFileAllScanRowsAction, "全部转入备案表"),
            Entry(names::kScanMenuLine3, "-"),
            Entry(names::kPatientScanAction, "耐心扫描(等待慢速主机)")}));
    EXPECT_EQ(
        Entries(Find<QMenu>(*form, names::kFilingMenu)),
        (QStringList{
            Entry(names::kAddRecordAction, "添加"), Entry(names::kEditRecordAction, "修改"),
            Entry(names::kDeleteRecordAction, "删除此记录"), Entry(names::kFilingMenuLine1, "-"),
            Entry(names::kCheckAllAction, "全选"), Entry(names::kCheckNoneAction, "全不选"),
            Entry(names::kInvertChecksAction, "反选"),
            Entry(names::kDeleteCheckedAction, "删除选中记录"), Entry(names::kFilingMenuLine2, "-"),
            Entry(names::kFindInFilingAction, "在备案表中查找"),
            Entry(names::kPingAction, "Ping 此IP"), Entry(names::kFilingMenuLine3, "-"),
            Entry(names::kExportFilingAction, "导出EXCEL"),
            Entry(names::kImportWorkbookAction, "EXCEL导入"), Entry(names::kFilingMenuLine4, "-"),
            Entry(names::kBackupAction, "数据库备份"), Entry(names::kRestoreAction, "数据库恢复"),
            Entry(names::kCompactAction, "数据库压缩"),
            // Entries of our own come after the specified ones.
            Entry(names::kFilingMenuLine5, "-"), Entry(names::kExpectedOnlineAction, "应在线"),
            Entry(names::kDatabaseConnectionAction, "数据库连接...")}));
    EXPECT_EQ(
        Entries(Find<QMenu>(*form, names::kMonitorMenu)),
        (QStringList{
            Entry(names::kSaveFindingsMenu, "另存为"), Entry(names::kPrintFindingsAction, "打印"),
            Entry(names::kMonitorMenuLine1, "-"), Entry(names::kIncidentsAction, "事件..."),
            Entry(names::kReportConflictsAction, "报告IP地址冲突"),
            Entry(names::kMonitorRangesAction, "监控范围..."),
            Entry(names::kNotifySettingsAction, "通知设置...")}));
    EXPECT_EQ(Entries(Find<QMenu>(*form, names::kSaveFindingsMenu)),
              (QStringList{Entry(names::kSaveFindingsTextAction, "文本(*.TXT)"),
                           Entry(names::kSaveFindingsHtmlAction, "网页(*.html)")}));
    EXPECT_EQ(Entries(Find<QMenu>(*form, names::kTrayMenu)),
              (QStringList{Entry(names::kOpenWindowAction, "打开主界面"),
                           Entry(names::kTrayAboutAction, "关于"), Entry(names::kTrayMenuLine, "-"),
                           Entry(names::kExitAction, "退出")}));
    EXPECT_EQ(ui.trayMenu->title(), "系统");
    // These actions can also be found by name anywhere in the window, not only through their
    // menus.
    for (const char* name : {names::kSaveScanAction, names::kPingAction,
                             names::kSaveFindingsTextAction, names::kExitAction})
        EXPECT_NE(form->findChild<QAction*>(name), nullptr) << name;
}

TEST(MainWindow, RightButtonReleaseOverAListPopsUpItsMenu) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    // One row, so the left click at (20, 8) falls on an item.
    ui.scanList->addTopLevelItem(new QTreeWidgetItem(QStringList{"1", "10.0.0.1"}));
    const struct {
        QTreeWidget* list;
        QMenu* menu;
    } cases[] = {{ui.scanList, ui.scanMenu},
                 {ui.filingList, ui.filingMenu},
                 {ui.findingsList, ui.monitorMenu}};
    for (const auto& c : cases) {
        QWidget* viewport = c.list->viewport();
        // The left button does nothing here.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, 8));
        EXPECT_FALSE(c.menu->isVisible());
        // Empty space counts too.
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(40, viewport->height() - 5));
        EXPECT_TRUE(c.menu->isVisible()) << c.list->objectName().toStdString();
        // Hidden before the next case so that case's visibility check starts clean.
        c.menu->hide();
    }
}

TEST(MainWindow, SysMenuExitClosesTheWindow) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    bool unloaded = false;
    QObject::connect(form.get(), &MainWindow::closing, [&] { unloaded = true; });
    // Exit hides the window and emits closing.
    ui.exitAction->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(unloaded);
}

TEST(MainWindow, LayoutFollowsTheAlgorithm) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    // Recomputes the layout from the central widget's size in twips and the current splitter top.
    // Every placed widget must match the result converted to pixels, and the status bar must reach
    // the client's last pixel row.
    auto expectLaidOut = [&](const char* when) {
        QWidget* client = form->centralWidget();
        const MainWindowGeometry g = ComputeMainWindowLayout(
            PixelsToTwips(client->width()), PixelsToTwips(client->height()), form->splitterTop());
        EXPECT_EQ(ui.scanList->geometry(), ToPixels(g.scanList)) << when;
        EXPECT_EQ(ui.scanListFrame->geometry(), ToPixels(g.scanFrame)) << when;
        EXPECT_EQ(ui.scanPanel->geometry(), ToPixels(g.scanPanel)) << when;
        EXPECT_EQ(ui.filingList->geometry(), ToPixels(g.filingList)) << when;
        EXPECT_EQ(ui.splitter->geometry(), ToPixels(g.splitter)) << when;
        EXPECT_EQ(ui.findingsFrame->geometry(), ToPixels(g.findingsFrame)) << when;
        EXPECT_EQ(ui.monitorPanel->geometry(), ToPixels(g.monitorPanel)) << when;
        EXPECT_EQ(ui.findingsList->geometry(), ToPixels(g.findingsList)) << when;
        EXPECT_EQ(ui.autoMonitorCheck->y(), TwipsToPixels(g.checkRowTop)) << when;
        EXPECT_EQ(ui.aboutButton->y(), TwipsToPixels(g.checkRowTop)) << when;
        EXPECT_EQ(ui.intervalCombo->y(), TwipsToPixels(g.intervalComboTop)) << when;
        EXPECT_EQ(ui.statusBar->geometry().bottom(), client->height() - 1) << when;
    };
    expectLaidOut("design");
    // 4355 twips is the splitter's design position.
    EXPECT_EQ(form->splitterTop(), 4355);
    EXPECT_EQ(form->lastState(), Qt::WindowNoState);

    const QSize scanList = ui.scanList->size();
    const QSize filingList = ui.filingList->size();
    const QSize monitorList = ui.findingsList->size();
    // Maximising keeps the splitter where it was. The scan and findings lists grow, while the
    // filing list only widens.
    form->showMaximized();
    ASSERT_TRUE(zelvarin::testing::WaitFor(
        [&] { return form->isMaximized() && form->size() != QSize(786, 525); }));
    expectLaidOut("maximised");
    EXPECT_EQ(form->splitterTop(), 4355);
    EXPECT_EQ(form->lastState(), Qt::WindowMaximized);
    EXPECT_GE(ui.scanList->height(), scanList.height());
    EXPECT_GE(ui.findingsList->height(), monitorList.height());
    EXPECT_GE(ui.filingList->width(), filingList.width());
    EXPECT_GE(ui.findingsList->width(), monitorList.width());
    EXPECT_EQ(ui.filingList->height(), filingList.height());

    // Restoring returns to the design size and lays out again.
    form->showNormal();
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return form->size() == QSize(786, 525); }));
    expectLaidOut("normal again");
    EXPECT_EQ(form->lastState(), Qt::WindowNoState);
}

TEST(MainWindow, MinimisingHandsOverInsteadOfLayingOut) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    int minimised = 0;
    QObject::connect(form.get(), &MainWindow::minimised, [&] { ++minimised; });
    const QRect list = ui.scanList->geometry();
    // Minimising emits minimised and leaves the layout untouched; lastState keeps the earlier
    // state.
    form->showMinimized();
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return minimised > 0; }));
    EXPECT_EQ(ui.scanList->geometry(), list);
    EXPECT_EQ(form->lastState(), Qt::WindowNoState);
}

TEST(MainWindow, SplitterDrag) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    // The ceiling is computed from the outer frame height, not from the client area.
    const int outer = PixelsToTwips(form->frameGeometry().height());

    // A drag far upward stops at the floor of 2100 twips. The filing list's height then equals
    // that of the rect {0, 300, 0, 1740} in pixels, and the strip drops its drag colour after the
    // release.
    DragSplitter(*form, -400);  // far above the top
    EXPECT_EQ(form->splitterTop(), 2100);
    EXPECT_EQ(ui.filingList->height(), ToPixels({0, 300, 0, 1740}).height());
    EXPECT_FALSE(ui.splitter->hasDragColour());

    DragSplitter(*form, 50);
    // From the floor, a 50-pixel drag moves the top by exactly that many pixels in twips.
    EXPECT_EQ(form->splitterTop(), 2100 + PixelsToTwips(50));

    // A drag far downward stops at the ceiling, 4000 twips above the outer frame's height.
    DragSplitter(*form, 1000);  // far below the bottom: the ceiling
    EXPECT_EQ(form->splitterTop(), outer - 4000);

    // A moving pointer without the left button held does nothing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(5, 60), QPointF(5, 60), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // With no button held, the move leaves the strip at the ceiling.
    QApplication::sendEvent(ui.splitter, &hover);
    EXPECT_EQ(ui.splitter->y(), TwipsToPixels(outer - 4000));
}

TEST(MainWindow, SplitterGoesHomeWhenTheMonitorPanelWouldVanish) {
    auto form = ShownForm();
    MainWindowUi ui(*form);
    form->resize(786, 1000);
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return form->height() == 1000; }));
    // On the 1000-pixel-high window, a 550-pixel drag puts the top beyond 10000 twips.
    DragSplitter(*form, 550);
    const int low = form->splitterTop();
    ASSERT_GT(low, 10000);
    EXPECT_EQ(ui.splitter->y(), TwipsToPixels(low));
    // Shrinking back would leave the monitor panel 800 twips high or less, so the splitter returns
    // to its design position, 4355.
    form->resize(786, 525);  // the monitor panel would be 800 twips or less
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return form->height() == 525; }));
    EXPECT_EQ(form->splitterTop(), 4355);
    EXPECT_EQ(ui.splitter->y(), TwipsToPixels(4355));
}
