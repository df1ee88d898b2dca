// Form1's controls as they are at design, and the list columns set up at Load.
#include "gui/main_window/form1.h"

#include "core/lists/list_compare.h"
#include "core/scan/scan_driver.h"
#include "gui/widgets/list_view_helpers.h"
#include "gui/widgets/sentence_check_box.h"
#include "gui/widgets/splitter_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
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

// Creates a W as a child of parent, so the parent owns it. It gives W the object name and places
// it at a rectangle given in twips, which ToPixels turns into pixels.
template <typename W>
W* Make(QWidget* parent, const char* name, const TwipRect& at) {
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(ToPixels(at));
    return w;
}

// Same as Make, and also sets the caption.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const TwipRect& at) {
    QLabel* l = Make<QLabel>(parent, name, at);
    l->setText(caption);
    return l;
}

// Every range box shares a top of 60 and a size of 420 by 315 twips. Only the left edge changes,
// so the five boxes line up in one row. Three characters are enough for one octet such as "255".
// The box takes any characters; the range is checked only when RunScan calls CheckRange.
QLineEdit* MakeRangeBox(QWidget* parent, const char* name, const char* text, int left) {
    QLineEdit* e = Make<QLineEdit>(parent, name, {left, 60, 420, 315});
    e->setMaxLength(3);
    e->setText(QString::fromLatin1(text));
    return e;
}

// Works for any widget that has setText. This file uses it for radio buttons, check boxes, push
// buttons and SentenceCheckBox.
template <typename B>
B* MakeButton(QWidget* parent, const char* name, const QString& caption, const TwipRect& at) {
    B* b = Make<B>(parent, name, at);
    b->setText(caption);
    return b;
}

// A frame line around a list; its title label sits on the top line.
QFrame* MakeShape(QWidget* parent, const char* name) {
    // Gets no geometry here; applyGeometry places the frame on each layout.
    QFrame* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return f;
}

// The label starts with zero size at a top of 15 twips, and adjustSize then fits it to the
// caption. The filled background paints over the frame line behind it, which only works once the
// label is raised above its shape.
QLabel* MakeFrameTitle(QWidget* parent, const char* name, const QString& caption, int left) {
    QLabel* l = MakeLabel(parent, name, caption, {left, 15, 0, 0});
    l->setAutoFillBackground(true);
    l->adjustSize();
    return l;
}

// Sets the column count from the headers. An empty header list gives a list with no columns until
// headers are set later, as happens to ListView2.
QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& headers) {
    QTreeWidget* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    MakeReportList(list);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    return list;
}

}  // namespace

// The order matters: buildListAreas creates Picture2, and buildMonitorPanel puts its controls
// inside Picture2.
void Form1::buildControls() {
    buildScanArea();
    buildListAreas();
    buildMonitorPanel();
    buildStatusBar();
}

void Form1::buildScanArea() {
    Shape1 = MakeShape(client_, "Shape1");
    Label6[0] = MakeFrameTitle(client_, "Label6(0)", QStringLiteral(" 扫描结果 "), 240);
    // Column 0 has an empty header; addScanRow puts the row number and the reply icon there. These
    // five columns match the five widths in setUpListColumns.
    ListView1 = MakeList(client_, "ListView1",
                         {QString(), QStringLiteral("IP地址"), QStringLiteral("MAC地址"),
                          QStringLiteral("计算机名称"), QStringLiteral("工作组")});
    ConnectColumnClick(ListView1, ScanListCompareKind);

    // Every control from here to the end of the method is a child of Picture1, so its twip
    // positions are relative to Picture1.
    Picture1 = Make<QWidget>(client_, "Picture1", form1design::kPicture1);
    QWidget* p = Picture1;
    // The boxes read a.b.c.d --> e, each box 420 twips wide and each dot 150. Tracing the lefts:
    // box 0, dot 420, box 570, dot 990, box 1140, dot 1560, box 1710, arrow 2130, box 2550. Each
    // control starts where the one before it ends.
    Text2 = MakeRangeBox(p, "Text2", "192", 0);
    Label3[0] = MakeLabel(p, "Label3(0)", QStringLiteral("."), {420, 60, 150, 315});
    Text3 = MakeRangeBox(p, "Text3", "168", 570);
    Label3[1] = MakeLabel(p, "Label3(1)", QStringLiteral("."), {990, 60, 150, 315});
    Text4 = MakeRangeBox(p, "Text4", "0", 1140);
    Label3[2] = MakeLabel(p, "Label3(2)", QStringLiteral("."), {1560, 60, 150, 315});
    Text5 = MakeRangeBox(p, "Text5", "1", 1710);
    Label2 = MakeLabel(p, "Label2", QStringLiteral("-->"), {2130, 60, 420, 315});
    Text6 = MakeRangeBox(p, "Text6", "255", 2550);
    // Bottom alignment puts the dots and the arrow on the baseline of the text in the boxes.
    for (QLabel* l : {Label3[0], Label3[1], Label3[2], Label2})
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    Frame1 = Make<QGroupBox>(p, "Frame1", {0, 480, 1950, 1110});
    Frame1->setTitle(QStringLiteral("扫描方式"));
    // There is no Option1[2]. Index 3 sits first in the frame and is the default. RunScan maps 0
    // to ARP, 1 to NetBios and anything else to UDP 137.
    Option1[3] = MakeButton<QRadioButton>(Frame1, "Option1(3)", QStringLiteral("UDP 137(快)"),
                                          {150, 270, 1700, 255});
    Option1[0] = MakeButton<QRadioButton>(Frame1, "Option1(0)", QStringLiteral("ARP方式(中)"),
                                          {150, 540, 1700, 255});
    Option1[1] = MakeButton<QRadioButton>(Frame1, "Option1(1)", QStringLiteral("NetBios API"),
                                          {150, 810, 1700, 255});
    Option1[3]->setChecked(true);

    Check1 =
        MakeButton<QCheckBox>(p, "Check1", QStringLiteral("显示无响应IP"), {2130, 540, 2000, 255});
    Command1 =
        MakeButton<QPushButton>(p, "Command1", QStringLiteral("扫描"), {2130, 960, 930, 375});
    Command2 =
        MakeButton<QPushButton>(p, "Command2", QStringLiteral("停止"), {3210, 960, 930, 375});
    // Stop stays disabled until RunScan enables it; EndScan disables it again.
    Command2->setEnabled(false);
    connect(Command1, &QPushButton::clicked, this, &Form1::RunScan);
    // Stop only toggles the driver's flag. The scan ends when the driver reports finished and
    // scanFinished calls EndScan.
    connect(Command2, &QPushButton::clicked, this, [this] { driver_->toggleStop(); });

    // Label5 shares its area with Label4, Label7 and the progress bar, which stay hidden between
    // scans. RunScan clears Label5 before showing them, and scanFinished fills it with the
    // summary.
    Label5 = MakeLabel(p, "Label5", QString(), {0, 1665, 4200, 540});
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4 = MakeLabel(p, "Label4", QStringLiteral("当前扫描IP："), {0, 1680, 3300, 255});
    // Zero width at design; showScanProgress calls adjustSize after each new text.
    Label7 = MakeLabel(p, "Label7", QString(), {3450, 1680, 0, 255});
    ProgressBar1 = Make<QProgressBar>(p, "ProgressBar1", {0, 1980, 4200, 240});
    // The range 0 to 100 matches the percent passed to showScanProgress.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(ProgressBar1)})
        w->hide();
}

void Form1::buildListAreas() {
    Shape2 = MakeShape(client_, "Shape2");
    Label6[1] = MakeFrameTitle(client_, "Label6(1)", QStringLiteral(" 备案情况 "),
                               form1design::kRightLeft + 180);
    // Gets no headers here; setUpListColumns gives it its 18 columns at load.
    ListView2 = MakeList(client_, "ListView2", {});
    ConnectColumnClick(ListView2, FilingListCompareKind);

    // The strip's mouse signals drive the handlers in the layout code. The strip moves while the
    // button is held, and the lists are laid out again on release.
    PicMove = new SplitterStrip(client_);
    PicMove->setObjectName(QStringLiteral("PicMove"));
    connect(PicMove, &SplitterStrip::mouseDown, this, &Form1::PicMove_MouseDown);
    connect(PicMove, &SplitterStrip::mouseMove, this, &Form1::PicMove_MouseMove);
    connect(PicMove, &SplitterStrip::mouseUp, this, &Form1::PicMove_MouseUp);

    Shape3 = MakeShape(client_, "Shape3");
    // Parent of every control in the monitor panel, so it must exist before buildMonitorPanel
    // runs.
    Picture2 = new QWidget(client_);
    Picture2->setObjectName(QStringLiteral("Picture2"));

    // Title labels sit on top of their frame lines.
    Label6[0]->raise();
    Label6[1]->raise();
}

void Form1::buildMonitorPanel() {
    QWidget* p = Picture2;
    labDQJL = MakeLabel(p, "labDQJL", QString(), {60, 75, 1750, 255});
    Check2 = MakeButton<QCheckBox>(p, "Check2", QStringLiteral("以MAC为准"), {1900, 60, 1350, 285});
    Check3 = MakeButton<QCheckBox>(p, "Check3", QStringLiteral("以IP为准"), {3300, 60, 1300, 285});
    // Both matching rules start checked.
    Check2->setChecked(true);
    Check3->setChecked(true);
    Command4 =
        MakeButton<QPushButton>(p, "Command4", QStringLiteral("比较选中项"), {4680, 30, 1200, 345});
    Command3 =
        MakeButton<QPushButton>(p, "Command3", QStringLiteral("手动全比较"), {5940, 30, 1200, 345});

    ListView3 =
        MakeList(p, "ListView3", {QString(), QStringLiteral("时间"), QStringLiteral("分析结果")});
    // Unlike the other two lists, this one gets no column-click sorting and its header ignores
    // clicks.
    ListView3->header()->setSectionsClickable(false);
    SetColumnWidthTwips(ListView3, 0, 150);
    SetColumnWidthTwips(ListView3, 1, 1800);
    SetColumnWidthTwips(ListView3, 2, 7000);

    // The run of blanks in the caption is where Combo1 sits. Width 0 is a placeholder, since
    // fitCombo1IntoCheck4 sizes both controls.
    Check4 = MakeButton<SentenceCheckBox>(
        p, "Check4", QStringLiteral("自动监视,每隔         分钟 "), {60, 0, 0, 255});
    Check4->setChecked(true);
    // Zero geometry at design; fitCombo1IntoCheck4 sizes it to hold "120" and centres it on the
    // blank run.
    Combo1 = Make<QComboBox>(p, "Combo1", {0, 0, 0, 0});
    Combo1->setEditable(false);
    Check5 = MakeButton<QCheckBox>(p, "Check5", QStringLiteral("每次比较前清除原记录"),
                                   {2940, 0, 0, 255});
    Check6 = MakeButton<QCheckBox>(p, "Check6", QStringLiteral("开机自动运行"), {5100, 0, 0, 255});
    Command5 = MakeButton<QPushButton>(p, "Command5", QStringLiteral("关于"), {6480, 0, 600, 300});
    // Must run last: it reads and moves Check4, Check5, Check6, Command5 and Combo1, so all of
    // them must already exist.
    fitCombo1IntoCheck4();
}

void Form1::buildStatusBar() {
    StatusBar1 = new QStatusBar(client_);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Builds four panels named Panels(1) to Panels(4), one-based, while the array is zero-based.
    for (int i = 0; i < 4; ++i) {
        QLabel* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("Panels(%1)").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        StatusPanel[i] = panel;
    }
    StatusPanel[1]->setText(QStringLiteral("局域网IP-MAC监视"));
    // Panel 0 gets stretch 1 and takes the spare width on the left. Panels 1 to 3 are permanent
    // widgets on the right: the fixed caption, the date and the time.
    StatusBar1->addWidget(StatusPanel[0], 1);
    StatusBar1->addPermanentWidget(StatusPanel[1]);
    StatusBar1->addPermanentWidget(StatusPanel[2]);
    StatusBar1->addPermanentWidget(StatusPanel[3]);

    // Ticks once a second. The direct call below fills the date and time at once, without waiting
    // for the first tick.
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &Form1::updateClock);
    clock_->start();
    updateClock();
}

// Uses the system locale's short formats. Text is set only when it changes. When the short time
// format shows no seconds, most ticks leave the status bar as it is.
void Form1::updateClock() {
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString time = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    if (StatusPanel[2]->text() != date) StatusPanel[2]->setText(date);
    if (StatusPanel[3]->text() != time) StatusPanel[3]->setText(time);
}

// Runs at load, after the controls exist. ListView1 already has five columns, and these widths are
// in twips.
void Form1::setUpListColumns() {
    const int scanWidths[] = {400, 1300, 1650, 900, 800};
    for (int c = 0; c < 5; ++c) SetColumnWidthTwips(ListView1, c, scanWidths[c]);
    AddListViewExStyle(ListView1, LVS_EX_FULLROWSELECT);
    AddListViewExStyle(ListView1, LVS_EX_GRIDLINES);

    // 18 headers at indices 0 to 17, with "ID" last, at index 17.
    ListView2->setHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("IP地址"), QStringLiteral("MAC地址"),
         QStringLiteral("使用部门"), QStringLiteral("责任人"), QStringLiteral("房间号"),
         QStringLiteral("网络接口号"), QStringLiteral("计算机名"), QStringLiteral("工作组名"),
         QStringLiteral("操作系统"), QStringLiteral("杀毒软件名称及版本"),
         QStringLiteral("ARP防火墙名称及版本"), QStringLiteral("是否联网"), QStringLiteral("用途"),
         QStringLiteral("联系人"), QStringLiteral("电话"), QStringLiteral("备注"),
         QStringLiteral("ID")});
    // Columns without a width of their own get a list view's usual inch.
    for (int c = 3; c < 17; ++c) SetColumnWidthTwips(ListView2, c, 1440);
    // These explicit widths override the loop for columns 0 to 2. Width 0 for column 17 keeps the
    // ID column in the list but leaves nothing of it to see.
    SetColumnWidthTwips(ListView2, 0, 650);
    SetColumnWidthTwips(ListView2, 1, 1300);
    SetColumnWidthTwips(ListView2, 2, 1600);
    SetColumnWidthTwips(ListView2, 17, 0);
    AddListViewExStyle(ListView2, LVS_EX_FULLROWSELECT);
    AddListViewExStyle(ListView2, LVS_EX_CHECKBOXES);
    AddListViewExStyle(ListView2, LVS_EX_GRIDLINES);

    AddListViewExStyle(ListView3, LVS_EX_FULLROWSELECT);
    AddListViewExStyle(ListView3, LVS_EX_GRIDLINES);
}

}  // namespace zelvarin
