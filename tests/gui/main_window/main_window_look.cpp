// Not a test: shows the main window after a lab scan, with each menu open in turn, and saves
// a screenshot of the screen for each (for looking at the window by eye under Xvfb).
// Usage, inside scripts/in-netns.sh with DISPLAY set: main_window_look <output prefix>
#include "gui/main_window/main_window.h"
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

#include "common/main_window_ui.h"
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
    for (const auto& [octet, name] : hosts)
        if (!lab.addHost(netlab::NamedHost(octet, name, "WORKGROUP")).empty()) return 1;

    QApplication app(argc, argv);
    ApplyProgramLook(app);

    MainWindow form;
    zelvarin::testing::MainWindowUi ui(form);
    int ended = 0;
    QObject::connect(&form, &MainWindow::scanEnded, [&] { ++ended; });
    form.show();
    ui.rangeOctet1->setText("10");
    ui.rangeOctet2->setText("77");
    ui.rangeOctet3->setText("0");
    ui.rangeFirst->setText("8");
    ui.rangeLast->setText("18");
    ui.showSilentCheck->setChecked(true);
    QTest::mouseClick(ui.scanButton, Qt::LeftButton);
    zelvarin::testing::WaitFor([&] { return ended == 1; }, 20000);
    ui.filedCountLabel->setText(QStringLiteral("已备案12 个IP"));
    ui.scanList->setCurrentItem(ui.scanList->topLevelItem(2));
    Shot(prefix + "-window.png");

    const QPoint inScanList = ui.scanList->viewport()->mapToGlobal(QPoint(60, 80));
    ui.scanMenu->popup(inScanList);
    Shot(prefix + "-scan-menu.png");
    ui.scanMenu->hide();

    ui.filingMenu->popup(ui.filingList->viewport()->mapToGlobal(QPoint(100, 40)));
    Shot(prefix + "-filing-menu.png");
    ui.filingMenu->hide();

    ui.monitorMenu->popup(ui.findingsList->viewport()->mapToGlobal(QPoint(100, 20)));
    QTest::qWait(200);
    ui.monitorMenu->setActiveAction(ui.saveFindingsMenu->menuAction());
    ui.saveFindingsMenu->popup(ui.monitorMenu->mapToGlobal(
        ui.monitorMenu->actionGeometry(ui.saveFindingsMenu->menuAction()).topRight()));
    Shot(prefix + "-monitor-menu.png");
    ui.saveFindingsMenu->hide();
    ui.monitorMenu->hide();

    ui.trayMenu->popup(form.mapToGlobal(QPoint(300, 300)));
    Shot(prefix + "-system-menu.png");
    ui.trayMenu->hide();

    // Bare Xvfb has no window manager to maximise; a larger size shows the same layout.
    form.move(0, 0);
    form.resize(1090, 760);
    Shot(prefix + "-large.png");
    return 0;
}
