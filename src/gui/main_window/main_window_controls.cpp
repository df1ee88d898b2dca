// The main window's controls as they are at design, and the list columns set up at start-up.
#include "gui/main_window/main_window.h"

#include "core/filing/database.h"
#include "core/filing/filing_schema.h"
#include "core/lists/list_compare.h"
#include "core/monitor/comparison.h"
#include "core/scan/scan_text.h"
#include "gui/main_window/control_names.h"
#include "gui/widgets/list_view_helpers.h"
#include "gui/widgets/sentence_check_box.h"
#include "gui/widgets/splitter_strip.h"
#include "gui/widgets/status_extras_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>

namespace zelvarin {

namespace {

// Creates a widget under the parent, names it from a Latin-1 literal for lookups, and converts the
// design rectangle from twips to pixels with ToPixels.
template <typename W>
W* Make(QWidget* parent, const char* name, const TwipRect& at) {
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(ToPixels(at));
    return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const TwipRect& at) {
    QLabel* l = Make<QLabel>(parent, name, at);
    l->setText(caption);
    return l;
}

// Every range box shares a top of 60 and a size of 420 by 315 twips, and only the left edge
// changes. Three characters hold any single octet, such as "255". With 150-twip dots between them,
// the lefts step by 570: 0, 570, 1140, 1710.
QLineEdit* MakeRangeBox(QWidget* parent, const char* name, const char* text, int left) {
    QLineEdit* e = Make<QLineEdit>(parent, name, {left, 60, 420, 315});
    e->setMaxLength(3);
    e->setText(QString::fromLatin1(text));
    return e;
}

template <typename B>
B* MakeButton(QWidget* parent, const char* name, const QString& caption, const TwipRect& at) {
    B* b = Make<B>(parent, name, at);
    b->setText(caption);
    return b;
}

// A frame line around a list; its title label sits on the top line.
QFrame* MakeShape(QWidget* parent, const char* name) {
    // The frame gets no geometry here, unlike the widgets made with Make.
    QFrame* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return f;
}

// The label starts at zero size and adjustSize fits it to the caption. The filled background
// paints over the frame line under the title.
QLabel* MakeFrameTitle(QWidget* parent, const char* name, const QString& caption, int left) {
    QLabel* l = MakeLabel(parent, name, caption, {left, 15, 0, 0});
    l->setAutoFillBackground(true);
    l->adjustSize();
    return l;
}

// The column count comes from the headers, so an empty list, like the filing list's, starts with
// no columns until its headers are set.
QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& headers) {
    QTreeWidget* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    MakeReportList(list);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    return list;
}

// The widest texts the address and time columns hold: every one of them must show uncut.
QStringList AddressSamples() {
    return {QStringLiteral("255.255.255.255"), QStringLiteral("188.188.188.188")};
}

// Builds eight strings of six groups of one repeated digit. For example, '0' gives
// "00-00-00-00-00-00" and 'A' gives "AA-AA-AA-AA-AA-AA".
QStringList MacSamples() {
    QStringList out;
    for (const char digit : {'0', '8', 'A', 'B', 'C', 'D', 'E', 'F'})
        out << QStringList(6, QString(2, QLatin1Char(digit))).join(u'-');
    return out;
}

// Two stamps on the same date, at 23:58:58 and 10:58:58, so whichever FindingStamp renders wider
// sets the column.
QStringList StampSamples() {
    const QDate date(2026, 12, 28);
    return {FindingStamp(QDateTime(date, QTime(23, 58, 58))),
            FindingStamp(QDateTime(date, QTime(10, 58, 58)))};
}

}  // namespace

// buildListAreas creates monitorPanel_ empty, and buildMonitorPanel fills it. The panel is
// dereferenced there, so this order must hold.
void MainWindow::buildControls() {
    buildScanArea();
    buildListAreas();
    buildMonitorPanel();
    buildStatusBar();
}

void MainWindow::buildScanArea() {
    using namespace names;
    scanListFrame_ = MakeShape(client_, kScanListFrame);
    scanListTitle_ = MakeFrameTitle(client_, kScanListTitle, QStringLiteral(" 扫描结果 "), 240);
    scanList_ = MakeList(client_, kScanList,
                         {QString(), QStringLiteral("IP地址"), QStringLiteral("MAC地址"),
                          QStringLiteral("计算机名称"), QStringLiteral("工作组")});
    // Header clicks go through ConnectColumnClick, with ScanListCompareKind choosing how each
    // column compares its rows.
    ConnectColumnClick(scanList_, ScanListCompareKind);

    // Every position in the scan panel that follows is relative to this panel, not to client_.
    scanPanel_ = Make<QWidget>(client_, kScanPanel, window_design::kScanPanel);
    QWidget* p = scanPanel_;
    rangeOctet1_ = MakeRangeBox(p, kRangeOctet1, "192", 0);
    QLabel* dot1 = MakeLabel(p, kRangeDot1, QStringLiteral("."), {420, 60, 150, 315});
    rangeOctet2_ = MakeRangeBox(p, kRangeOctet2, "168", 570);
    QLabel* dot2 = MakeLabel(p, kRangeDot2, QStringLiteral("."), {990, 60, 150, 315});
    rangeOctet3_ = MakeRangeBox(p, kRangeOctet3, "0", 1140);
    QLabel* dot3 = MakeLabel(p, kRangeDot3, QStringLiteral("."), {1560, 60, 150, 315});
    rangeFirst_ = MakeRangeBox(p, kRangeFirst, "1", 1710);
    QLabel* arrow = MakeLabel(p, kRangeArrow, QStringLiteral("-->"), {2130, 60, 420, 315});
    rangeLast_ = MakeRangeBox(p, kRangeLast, "255", 2550);
    // Bottom alignment lines the separators up with the text in the boxes beside them.
    for (QLabel* l : {dot1, dot2, dot3, arrow}) l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    methodFrame_ = Make<QGroupBox>(p, kMethodFrame, {0, 480, 1950, 1110});
    methodFrame_->setTitle(QStringLiteral("扫描方式"));
    udp137Radio_ = MakeButton<QRadioButton>(
        methodFrame_, kUdp137Radio, ScanMethodCaption(ScanMethod::Udp137), {150, 270, 1700, 255});
    arpRadio_ = MakeButton<QRadioButton>(methodFrame_, kArpRadio,
                                         ScanMethodCaption(ScanMethod::Arp), {150, 540, 1700, 255});
    netBiosRadio_ = MakeButton<QRadioButton>(
        methodFrame_, kNetBiosRadio, ScanMethodCaption(ScanMethod::NetBios), {150, 810, 1700, 255});
    // The radios share the group box, so Qt makes them exclusive. Checking UDP 137 leaves exactly
    // one method chosen at start.
    udp137Radio_->setChecked(true);

    showSilentCheck_ = MakeButton<QCheckBox>(p, kShowSilentCheck, QStringLiteral("显示无响应IP"),
                                             {2130, 540, 2000, 255});
    scanButton_ =
        MakeButton<QPushButton>(p, kScanButton, QStringLiteral("扫描"), {2130, 960, 930, 375});
    stopButton_ =
        MakeButton<QPushButton>(p, kStopButton, QStringLiteral("停止"), {3210, 960, 930, 375});
    // No scan runs at start-up, so stop starts disabled.
    stopButton_->setEnabled(false);

    // The summary (top 1665, height 540) overlaps the address label (1680) and the bar (1980 to
    // 2220). The progress widgets are hidden below, so only the summary shows until they are
    // shown.
    summaryLabel_ = MakeLabel(p, kSummaryLabel, QString(), {0, 1665, 4200, 540});
    summaryLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    currentAddressLabel_ =
        MakeLabel(p, kCurrentAddressLabel, QStringLiteral("当前扫描IP："), {0, 1680, 3300, 255});
    percentLabel_ = MakeLabel(p, kPercentLabel, QString(), {3450, 1680, 0, 255});
    scanProgress_ = Make<QProgressBar>(p, kScanProgress, {0, 1980, 4200, 240});
    // The bar counts percent, 0 to 100. Its own text is hidden because the percent label shows the
    // figure.
    scanProgress_->setRange(0, 100);
    scanProgress_->setValue(0);
    scanProgress_->setTextVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(currentAddressLabel_),
                       static_cast<QWidget*>(percentLabel_), static_cast<QWidget*>(scanProgress_)})
        w->hide();
}

void MainWindow::buildListAreas() {
    using namespace names;
    filingListFrame_ = MakeShape(client_, kFilingListFrame);
    filingListTitle_ = MakeFrameTitle(client_, kFilingListTitle, QStringLiteral(" 备案情况 "),
                                      window_design::kRightLeft + 180);
    // The filing list starts without headers; setUpListColumns gives it FilingListHeaders().
    filingList_ = MakeList(client_, kFilingList, {});
    ConnectColumnClick(filingList_, FilingListCompareKind);

    // The strip only reports mouse presses, moves and releases; the layout handlers move the
    // lists.
    splitter_ = new SplitterStrip(client_);
    splitter_->setObjectName(QString::fromLatin1(kSplitter));
    connect(splitter_, &SplitterStrip::mouseDown, this, &MainWindow::onSplitterPressed);
    connect(splitter_, &SplitterStrip::mouseMove, this, &MainWindow::onSplitterDragged);
    connect(splitter_, &SplitterStrip::mouseUp, this, &MainWindow::onSplitterReleased);

    findingsFrame_ = MakeShape(client_, kFindingsFrame);
    monitorPanel_ = new QWidget(client_);
    monitorPanel_->setObjectName(QString::fromLatin1(kMonitorPanel));

    // Title labels sit on top of their frame lines.
    scanListTitle_->raise();
    filingListTitle_->raise();
}

void MainWindow::buildMonitorPanel() {
    using namespace names;
    QWidget* p = monitorPanel_;
    filedCountLabel_ = MakeLabel(p, kFiledCountLabel, QString(), {60, 75, 1750, 255});
    filedMacOfIpCheck_ = MakeButton<QCheckBox>(p, kFiledMacOfIpCheck, QStringLiteral("以MAC为准"),
                                               {1900, 60, 1350, 285});
    filedIpOfMacCheck_ = MakeButton<QCheckBox>(p, kFiledIpOfMacCheck, QStringLiteral("以IP为准"),
                                               {3300, 60, 1300, 285});
    filedMacOfIpCheck_->setChecked(true);
    filedIpOfMacCheck_->setChecked(true);
    compareSelectedButton_ = MakeButton<QPushButton>(
        p, kCompareSelectedButton, QStringLiteral("比较选中项"), {4680, 30, 1200, 345});
    compareAllButton_ = MakeButton<QPushButton>(p, kCompareAllButton, QStringLiteral("手动全比较"),
                                                {5940, 30, 1200, 345});

    // Unlike the other two lists, the findings list is a child of the monitor panel, not of
    // client_.
    findingsList_ =
        MakeList(p, kFindingsList, {QString(), QStringLiteral("时间"), QStringLiteral("分析结果")});
    // Unclickable headers mean the findings list is never re-sorted from its header.
    findingsList_->header()->setSectionsClickable(false);
    SetColumnWidthTwips(findingsList_, 0, 150);
    SetColumnWidthTwips(findingsList_, 1, 1800);
    SetColumnWidthTwips(findingsList_, 2, 7000);

    // The run of blanks in the caption is where the interval combo is placed. The combo's
    // rectangle is left empty, and fitIntervalIntoMonitorCaption sets it.
    autoMonitorCheck_ = MakeButton<SentenceCheckBox>(
        p, kAutoMonitorCheck, QStringLiteral("自动监视,每隔         分钟 "), {60, 0, 0, 255});
    autoMonitorCheck_->setChecked(true);
    intervalCombo_ = Make<QComboBox>(p, kIntervalCombo, {0, 0, 0, 0});
    intervalCombo_->setEditable(false);
    clearBeforeCompareCheck_ = MakeButton<QCheckBox>(
        p, kClearBeforeCompareCheck, QStringLiteral("每次比较前清除原记录"), {2940, 0, 0, 255});
    autostartCheck_ = MakeButton<QCheckBox>(p, kAutostartCheck, QStringLiteral("开机自动运行"),
                                            {5100, 0, 0, 255});
    aboutButton_ =
        MakeButton<QPushButton>(p, kAboutButton, QStringLiteral("关于"), {6480, 0, 600, 300});
    // This needs both the check box and the combo, so it must come last.
    fitIntervalIntoMonitorCaption();
}

void MainWindow::buildStatusBar() {
    using namespace names;
    // The status bar is a plain child of client_ rather than one installed with setStatusBar, so
    // it is positioned with the other client-area widgets.
    statusBar_ = new QStatusBar(client_);
    statusBar_->setObjectName(QString::fromLatin1(kStatusBar));
    statusBar_->setSizeGripEnabled(false);
    auto panel = [this](const char* name) {
        auto* label = new QLabel(statusBar_);
        label->setObjectName(QString::fromLatin1(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        return label;
    };
    hostPanel_ = panel(kHostPanel);
    titlePanel_ = panel(kTitlePanel);
    datePanel_ = panel(kDatePanel);
    timePanel_ = panel(kTimePanel);
    titlePanel_->setText(QStringLiteral("局域网IP-MAC监视"));
    readOnlyPanel_ = panel(kReadOnlyPanel);
    readOnlyPanel_->setText(QStringLiteral("(只读)"));
    // The host panel stretches over the free space on the left. Permanent widgets sit on the right
    // in the order added: read-only, title, date, time. Read-only stays hidden until
    // showDatabaseMode shows it.
    statusBar_->addWidget(hostPanel_, 1);
    statusBar_->addPermanentWidget(readOnlyPanel_);
    readOnlyPanel_->hide();
    statusBar_->addPermanentWidget(titlePanel_);
    statusBar_->addPermanentWidget(datePanel_);
    statusBar_->addPermanentWidget(timePanel_);
    StatusExtrasPanel::of(statusBar_);

    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &MainWindow::updateClock);
    // Ticks every second; the direct call fills the date and time at once instead of after the
    // first tick.
    clock_->start();
    updateClock();
}

// The text is set only when it differs, so most ticks change nothing and cause no repaint.
void MainWindow::updateClock() {
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString time = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    if (datePanel_->text() != date) datePanel_->setText(date);
    if (timePanel_->text() != time) timePanel_->setText(time);
}

// A database that can only be read stays in sight after the first message about it.
void MainWindow::showDatabaseMode() {
    const bool readOnly = CurrentDatabaseState().mode == DatabaseMode::ReadOnly;
    setWindowTitle(readOnly ? QStringLiteral("Zelvarin (只读)") : QStringLiteral("Zelvarin"));
    readOnlyPanel_->setVisible(readOnly);
}

void MainWindow::setUpListColumns() {
    const int scanWidths[] = {400, 1300, 1650, 900, 800};
    // The base widths are in twips, and WidenColumnToFit then widens the address and MAC columns
    // to their samples.
    for (int c = 0; c < 5; ++c) SetColumnWidthTwips(scanList_, c, scanWidths[c]);
    WidenColumnToFit(scanList_, 1, AddressSamples());
    WidenColumnToFit(scanList_, 2, MacSamples());
    AddListStyle(scanList_, ListStyle::FullRowSelect);
    AddListStyle(scanList_, ListStyle::GridLines);

    // The headers must come first, because the list was built with none and setting them creates
    // its columns.
    filingList_->setHeaderLabels(FilingListHeaders());
    // Columns without a width of their own get a list view's usual inch.
    for (int c = 3; c < kFilingListIdColumn; ++c) SetColumnWidthTwips(filingList_, c, 1440);
    SetColumnWidthTwips(filingList_, 0, 650);
    SetColumnWidthTwips(filingList_, 1, 1300);
    SetColumnWidthTwips(filingList_, 2, 1600);
    // A zero width keeps the id column out of sight while its data stays in the rows.
    SetColumnWidthTwips(filingList_, kFilingListIdColumn, 0);
    // Up to five-digit row numbers beside the check box and the image.
    WidenColumnToFit(filingList_, 0, {QStringLiteral("88888")}, kCellCheckBox | kCellIcon);
    WidenColumnToFit(filingList_, 1, AddressSamples());
    WidenColumnToFit(filingList_, 2, MacSamples());
    AddListStyle(filingList_, ListStyle::FullRowSelect);
    AddListStyle(filingList_, ListStyle::CheckBoxes);
    AddListStyle(filingList_, ListStyle::GridLines);

    // The findings list's time column is widened to fit both sample stamps.
    WidenColumnToFit(findingsList_, 1, StampSamples());
    AddListStyle(findingsList_, ListStyle::FullRowSelect);
    AddListStyle(findingsList_, ListStyle::GridLines);
}

}  // namespace zelvarin
