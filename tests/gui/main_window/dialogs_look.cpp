// Not a test: opens the main window's dialogs one by one under a real display, saves a
// screenshot of each, and closes it again (for looking at them by eye under Xvfb).
// Usage, inside scripts/in-netns.sh with DISPLAY set: dialogs_look <output prefix> [entry...]
// where each entry is the object name of a menu action (default: every file command).
#include "gui/main_window/main_window.h"
#include "gui/widgets/program_look.h"
#include "gui/widgets/scan_list_rows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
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
    AppendScanRows(window.scanList(),
                   {{"1", "10.77.0.10", "02-77-00-00-00-0A", "WS10", "WORKGROUP"},
                    {"", "10.77.0.11", "IP无响应", "", ""}});
    QStringList entries;
    for (int i = 2; i < argc; ++i) entries << QString::fromLocal8Bit(argv[i]);
    if (entries.isEmpty())
        entries = {"SMmenu3", "SMmenu1", "JSmenu12", "JSmenu13", "BAmenu9", "BAmenu10", "BAmenu11"};
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    for (const QString& name : entries) {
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
