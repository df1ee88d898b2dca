// Form1's four menus and their pop-up use over the lists.
#include "gui/main_window/form1.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTreeWidget>

namespace zelvarin {

namespace {

// The menu and its menuAction get the same object name, so a lookup by name finds either of them.
QMenu* MakeMenu(QWidget* parent, const char* name, const QString& caption) {
    QMenu* m = new QMenu(caption, parent);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

// "-" entries are separators; everything else is an entry with its caption.
QAction* Entry(QMenu* menu, const char* name, const QString& caption) {
    // Separators also get object names and are returned as QActions, so smline and the others are
    // real members like any entry.
    QAction* a = caption == u"-" ? menu->addSeparator() : menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace

// Builds four menus, but only the first three are added to the menu bar below. SYSmemu is built
// and stored, but this method does not place it anywhere.
void Form1::buildMenus() {
    SMmenu = MakeMenu(this, "SMmenu", QStringLiteral("扫描"));
    SMmenu3 = Entry(SMmenu, "SMmenu3", QStringLiteral("保存..."));
    SMmenu1 = Entry(SMmenu, "SMmenu1", QStringLiteral("载入..."));
    smline = Entry(SMmenu, "smline", QStringLiteral("-"));
    SMmenu2 = Entry(SMmenu, "SMmenu2", QStringLiteral("在扫描列表中查找"));
    SMmenu6 = Entry(SMmenu, "SMmenu6", QStringLiteral("清空列表"));
    SMmenu7 = Entry(SMmenu, "SMmenu7", QStringLiteral("导出为EXCEL..."));
    smline1 = Entry(SMmenu, "smline1", QStringLiteral("-"));
    SMmenu4 = Entry(SMmenu, "SMmenu4", QStringLiteral("此记录转入备案表"));
    SMmenu5 = Entry(SMmenu, "SMmenu5", QStringLiteral("全部转入备案表"));

    BAmenu = MakeMenu(this, "BAmenu", QStringLiteral("备案"));
    BAmenu1 = Entry(BAmenu, "BAmenu1", QStringLiteral("添加"));
    BAmenu2 = Entry(BAmenu, "BAmenu2", QStringLiteral("修改"));
    BAmenu3 = Entry(BAmenu, "BAmenu3", QStringLiteral("删除此记录"));
    BAmenu14 = Entry(BAmenu, "BAmenu14", QStringLiteral("-"));
    BAmenu15 = Entry(BAmenu, "BAmenu15", QStringLiteral("全选"));
    BAmenu16 = Entry(BAmenu, "BAmenu16", QStringLiteral("全不选"));
    BAmenu17 = Entry(BAmenu, "BAmenu17", QStringLiteral("反选"));
    BAmenu18 = Entry(BAmenu, "BAmenu18", QStringLiteral("删除选中记录"));
    BAmenu4 = Entry(BAmenu, "BAmenu4", QStringLiteral("-"));
    BAmenu5 = Entry(BAmenu, "BAmenu5", QStringLiteral("在备案表中查找"));
    BAmenu13 = Entry(BAmenu, "BAmenu13", QStringLiteral("Ping 此IP"));
    BAmenu12 = Entry(BAmenu, "BAmenu12", QStringLiteral("-"));
    BAmenu6 = Entry(BAmenu, "BAmenu6", QStringLiteral("导出EXCEL"));
    BAmenu7 = Entry(BAmenu, "BAmenu7", QStringLiteral("EXCEL导入"));
    BAmenu8 = Entry(BAmenu, "BAmenu8", QStringLiteral("-"));
    BAmenu9 = Entry(BAmenu, "BAmenu9", QStringLiteral("数据库备份"));
    BAmenu10 = Entry(BAmenu, "BAmenu10", QStringLiteral("数据库恢复"));
    BAmenu11 = Entry(BAmenu, "BAmenu11", QStringLiteral("数据库压缩"));

    JSmenu = MakeMenu(this, "JSmenu", QStringLiteral("监视"));
    // The parent only sets ownership; addMenu is what puts "另存为" into JSmenu as a submenu.
    JSmenu1 = MakeMenu(JSmenu, "JSmenu1", QStringLiteral("另存为"));
    JSmenu->addMenu(JSmenu1);
    JSmenu12 = Entry(JSmenu1, "JSmenu12", QStringLiteral("文本(*.TXT)"));
    JSmenu13 = Entry(JSmenu1, "JSmenu13", QStringLiteral("网页(*.html)"));
    JSmenu2 = Entry(JSmenu, "JSmenu2", QStringLiteral("打印"));

    SYSmemu = MakeMenu(this, "SYSmemu", QStringLiteral("系统"));
    SYSmenu1 = Entry(SYSmemu, "SYSmenu1", QStringLiteral("打开主界面"));
    SYSmenu2 = Entry(SYSmemu, "SYSmenu2", QStringLiteral("关于"));
    SYSmenu3 = Entry(SYSmemu, "SYSmenu3", QStringLiteral("-"));
    SYSmenu4 = Entry(SYSmemu, "SYSmenu4", QStringLiteral("退出"));
    // Exit goes through QWidget::close, so closeEvent still runs.
    connect(SYSmenu4, &QAction::triggered, this, &QWidget::close);

    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    menuBar()->addMenu(SMmenu);
    menuBar()->addMenu(BAmenu);
    menuBar()->addMenu(JSmenu);

    // The filter sits on each list's viewport, where clicks on the rows land. The window's
    // eventFilter passes each button release on to popUpListMenu.
    for (QTreeWidget* list : {ListView1, ListView2, ListView3})
        list->viewport()->installEventFilter(this);
}

// Only a right-button release opens a menu, and the viewport chooses which one: scan list to scan
// menu, filing list to filing menu, monitor list to monitor menu. Any other watched object matches
// none of them and gets no menu.
void Form1::popUpListMenu(QObject* viewport, const QMouseEvent* event) {
    if (event->button() != Qt::RightButton) return;
    QMenu* menu = nullptr;
    if (viewport == ListView1->viewport())
        menu = SMmenu;
    else if (viewport == ListView2->viewport())
        menu = BAmenu;
    else if (viewport == ListView3->viewport())
        menu = JSmenu;
    // popup does not block, so the event goes on through the filter.
    if (menu) menu->popup(event->globalPosition().toPoint());
}

}  // namespace zelvarin
