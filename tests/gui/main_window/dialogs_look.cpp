// Not a test: opens the main window's dialogs one by one under a real display, saves a
// screenshot of each, and closes it again (for looking at them by eye under Xvfb).
// Usage, inside scripts/in-netns.sh with DISPLAY set: dialogs_look <output prefix> [entry...]
// where each entry is the object name of a menu action (default: every file command).
#include "gui/main_window/control_names.h"
#include "gui/main_window/main_window.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/program_look.h"
#include "gui/widgets/scan_list_rows.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <cstdio>

#include "core/filing/database.h"

using namespace zelvarin;

namespace {

// Grabs the screen once the dialog is up, then dismisses it; a chain of dialogs (a question
// and then a file dialog) is walked one by one.
void ShootDialogs(const QString& prefix, int depth = 0) {
    QTimer::singleShot(700, [prefix, depth] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        const QString path = prefix + QStringLiteral("-%1.png").arg(depth);
        QApplication::primaryScreen()->grabWindow(0).save(path);
        std::printf("%s\n", qPrintable(path));
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // Take the default answer, as the user pressing Enter would.
            box->defaultButton() ? box->defaultButton()->click() : box->reject();
        } else if (auto* d = qobject_cast<QDialog*>(dialog)) {
            d->reject();
        }
        if (depth < 4) ShootDialogs(prefix, depth + 1);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    ApplyProgramLook(app);
    LoadQtTranslations(app);
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());

    MainWindowServices services;
    services.localHost = [](bool ip) {
        return ip ? QStringLiteral("10.77.0.1") : QStringLiteral("LAB");
    };
    MainWindow window(services);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::qWait(300);
    AppendScanRows(
        window.scanList(),
        {{"1", "10.77.0.10", "02-77-00-00-00-0A", "WS10", "WORKGROUP"}, SilentRow("10.77.0.11")});
    // Enough findings for three printed pages, one with a name that needs shortening.
    for (int i = 0; i < 130; ++i) {
        auto* row = new QTreeWidgetItem(window.findingsList());
        row->setIcon(0, ListImage(kImageFinding));
        row->setText(1,
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy/M/d；hh:mm:ss")));
        row->setText(2, i == 3 ? QStringLiteral(
                                     "00-0A-E4-20-53-57滥用IP:10.77.0.%1;此MAC应该使用10.77.0.200，"
                                     "这是一条很长很长的分析结果，打印时放不下，要用省略号结尾")
                                     .arg(i)
                               : QStringLiteral("00-0A-E4-20-53-%1滥用IP:10.77.0.%2;此IP未分配")
                                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                                     .arg(i));
    }
    QStringList entries;
    for (int i = 2; i < argc; ++i) entries << QString::fromLocal8Bit(argv[i]);
    if (entries.isEmpty())
        entries = {names::kSaveScanAction,         names::kLoadScanAction,
                   names::kSaveFindingsTextAction, names::kSaveFindingsHtmlAction,
                   names::kBackupAction,           names::kRestoreAction,
                   names::kCompactAction};
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    for (const QString& name : entries) {
        if (name == QLatin1String("tooltip")) {  // the pointer resting on the first scan row
            QTreeWidget* list = window.scanList();
            const QRect row = list->visualItemRect(list->topLevelItem(0));
            QCursor::setPos(list->viewport()->mapToGlobal(row.center()));
            QTest::qWait(900);
            std::printf("tip visible %d\n", int(QToolTip::isVisible()));
            QApplication::primaryScreen()->grabWindow(0).save(prefix + "-tooltip.png");
            continue;
        }
        if (name == QLatin1String("traymenu")) {
            auto* menu = window.findChild<QMenu*>(names::kTrayMenu);
            menu->popup(QPoint(900, 600));
            QTest::qWait(500);
            QApplication::primaryScreen()->grabWindow(0).save(prefix + "-traymenu.png");
            menu->hide();
            continue;
        }
        auto* action = window.findChild<QAction*>(name);
        if (!action) {
            std::fprintf(stderr, "no action %s\n", qPrintable(name));
            continue;
        }
        ShootDialogs(prefix + QLatin1Char('-') + name);
        action->trigger();
        QApplication::processEvents();
    }
    return 0;
}
