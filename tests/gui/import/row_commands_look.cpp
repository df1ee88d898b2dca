// Not a test: screenshots of the row commands after a lab scan (the import window, its
// question and summary, the single-row transfer, the find window, the ping messages), for
// looking at them by eye under Xvfb.
// Usage, inside scripts/in-netns.sh with DISPLAY set: row_commands_look <output prefix>.
// Run a window manager (openbox) on the display: without one, X stacks a message box of the
// always-on-top find window beneath it, which no desktop does.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "gui/import/find_dialog.h"
#include "gui/import/find_dialog_names.h"
#include "gui/import/scan_import_names.h"
#include "gui/main_window/main_window.h"
#include "gui/widgets/program_look.h"

#include "netlab/netlab.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "common/main_window_ui.h"
#include "common/wait_for.h"

using namespace zelvarin;
using zelvarin::testing::RowWithIp;

namespace {

QString prefix;

void Shot(const char* name) {
    QTest::qWait(400);
    const QString path = prefix + QLatin1Char('-') + QLatin1String(name) + ".png";
    QApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Runs `then` once a modal window other than `besides` is up (at most about 5 s).
void WhenModal(std::function<void(QWidget*)> then, QWidget* besides = nullptr, int tries = 50) {
    QTimer::singleShot(100, [then, besides, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != besides) return then(modal);
        if (tries > 0) WhenModal(then, besides, tries - 1);
    });
}

// Screenshots the message box that is up and presses its button `button`.
void ShootBox(const char* name, QMessageBox::StandardButton button, QWidget* besides = nullptr,
              std::function<void()> after = {}) {
    WhenModal(
        [name, button, after](QWidget* w) {
            Shot(name);
            if (after) after();
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(button)->click();
        },
        besides);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    prefix = QString::fromLocal8Bit(argv[1]);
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
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());
    // One machine filed already, with a room: the import asks about it.
    if (!OpenDB() || !OpenShared(NoRecords())) return 1;
    SharedRecordset().AddNew();
    (void)SharedRecordset().SetValue(QStringLiteral("IP地址"), QStringLiteral("10.77.0.11"));
    (void)SharedRecordset().SetValue(QStringLiteral("MAC地址"),
                                     QStringLiteral("00-11-22-33-44-55"));
    (void)SharedRecordset().SetValue(QStringLiteral("房间号"), QStringLiteral("301"));
    if (!SharedRecordset().Update()) return 1;
    CloseDB();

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

    // The single-row transfer of a filed address: its question, then the success message.
    ui.scanList->setCurrentItem(RowWithIp(ui.scanList, "10.77.0.11"));
    ShootBox("transfer-question", QMessageBox::Yes, nullptr,
             [] { ShootBox("transfer-success", QMessageBox::Ok); });
    ui.fileScanRowAction->trigger();

    // The import window: as it opens, its question, its success message, the summary.
    WhenModal([](QWidget* window) {
        Shot("import-window");
        window->findChild<QRadioButton*>(names::kScanImportAsk)->setChecked(true);
        ShootBox("import-question", QMessageBox::No, window,
                 [window] { ShootBox("import-success", QMessageBox::Ok, window); });
        window->findChild<QPushButton*>(names::kScanImportRunButton)->click();
        Shot("import-done");
        window->findChild<QPushButton*>(names::kScanImportCloseButton)->click();
    });
    ui.fileAllScanRowsAction->trigger();
    Shot("after-import");

    // Find in the filing list: the window, a hit, the end of the list.
    ui.findInFilingAction->trigger();
    auto* finder = form.findChild<FindDialog*>(names::kFindDialog);
    finder->findChild<QComboBox*>(names::kFindText)->setEditText("workgroup");
    Shot("find-window");
    auto* next = finder->findChild<QPushButton*>(names::kFindNextButton);
    next->click();
    next->click();
    Shot("find-hit");
    bool searched = false;
    ShootBox("find-end", QMessageBox::Ok, nullptr, [&searched] { searched = true; });
    for (int i = 0; i < 10 && !searched; ++i) next->click();
    finder->close();

    // Ping a lab host, then a filed address nobody holds.
    ui.filingList->setCurrentItem(RowWithIp(ui.filingList, "10.77.0.13"));
    ShootBox("ping-answer", QMessageBox::Ok);
    ui.pingAction->trigger();
    ui.filingList->setCurrentItem(RowWithIp(ui.filingList, "10.77.0.9"));
    ShootBox("ping-timeout", QMessageBox::Ok);
    ui.pingAction->trigger();

    CloseDB();
    SetDatabaseFolder(QString());
    return 0;
}
