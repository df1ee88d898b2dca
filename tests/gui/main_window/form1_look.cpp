// Not a test: shows the main window after a lab scan, with each menu open in turn, and saves
// a screenshot of the screen for each (for looking at the window by eye under Xvfb).
// Usage, inside scripts/in-netns.sh with DISPLAY set: form1_look <output prefix>
#include "gui/main_window/form1.h"
#include "gui/widgets/program_look.h"

#include "netlab/netlab.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

#include "common/wait_for.h"

using namespace zelvarin;

namespace {

void Shot(const QString& path) {
    QTest::qWait(400);
    QApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const std::string skip = netlab::EnterLabNamespace();
    if (!skip.empty()) {
        std::fprintf(stderr, "%s\n", skip.c_str());
        return 1;
    }
    netlab::Lab lab;
    const std::pair<int, const char*> hosts[] = {
        {10, "WS10"}, {11, "FINANCE-PC"}, {13, "\xd5\xc5\xc8\xfd"}, {16, "PRINTSRV"}};
    for (const auto& [octet, name] : hosts) {
        netlab::HostSpec wanted;
        wanted.octet = octet;
        wanted.names = {{name, 0x00, false}, {"WORKGROUP", 0x00, true}};
        if (!lab.addHost(wanted).empty()) return 1;
    }

    QApplication app(argc, argv);
    ApplyProgramLook(app);

    Form1 form;
    int ended = 0;
    QObject::connect(&form, &Form1::scanEnded, [&] { ++ended; });
    form.show();
    form.Text2->setText("10");
    form.Text3->setText("77");
    form.Text4->setText("0");
    form.Text5->setText("8");
    form.Text6->setText("18");
    form.Check1->setChecked(true);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    zelvarin::testing::WaitFor([&] { return ended == 1; }, 20000);
    form.labDQJL->setText(QStringLiteral("已备案12 个IP"));
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(2));
    Shot(prefix + "-window.png");

    const QPoint inScanList = form.ListView1->viewport()->mapToGlobal(QPoint(60, 80));
    form.SMmenu->popup(inScanList);
    Shot(prefix + "-scan-menu.png");
    form.SMmenu->hide();

    form.BAmenu->popup(form.ListView2->viewport()->mapToGlobal(QPoint(100, 40)));
    Shot(prefix + "-filing-menu.png");
    form.BAmenu->hide();

    form.JSmenu->popup(form.ListView3->viewport()->mapToGlobal(QPoint(100, 20)));
    QTest::qWait(200);
    form.JSmenu->setActiveAction(form.JSmenu1->menuAction());
    form.JSmenu1->popup(form.JSmenu->mapToGlobal(
        form.JSmenu->actionGeometry(form.JSmenu1->menuAction()).topRight()));
    Shot(prefix + "-monitor-menu.png");
    form.JSmenu1->hide();
    form.JSmenu->hide();

    form.SYSmemu->popup(form.mapToGlobal(QPoint(300, 300)));
    Shot(prefix + "-system-menu.png");
    form.SYSmemu->hide();

    // Bare Xvfb has no window manager to maximise; a larger size shows the same layout.
    form.move(0, 0);
    form.resize(1090, 760);
    Shot(prefix + "-large.png");
    return 0;
}
