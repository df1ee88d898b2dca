// Not a test: screenshots of 备案 > EXCEL导入 with a workbook loaded (the preview, the checked
// rows, the refusal of a sheet of another layout, the import's message and summary, the
// filing list afterwards), then of 导出EXCEL, for looking at them by eye under Xvfb.
// Usage, inside scripts/in-netns.sh with DISPLAY set and a window manager running:
//   workbook_import_look <output prefix> <workbook with the sheets 备案表 and 十六列>
// The file dialog is answered with the workbook; every message box is a real one.
#include "core/filing/database.h"
#include "gui/import/workbook_import_dialog.h"
#include "gui/import/workbook_import_names.h"
#include "gui/main_window/control_names.h"
#include "gui/main_window/main_window.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/program_look.h"
#include "gui/widgets/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

using namespace zelvarin;

namespace {

QString prefix;

void Shot(const char* name) {
    QTest::qWait(400);
    const QString path = prefix + QLatin1Char('-') + QLatin1String(name) + ".png";
    QApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Real message boxes; every file dialog picks one file.
class PickingPrompter : public Prompter {
  public:
    PickingPrompter(Prompter& boxes, QString file) : boxes_(boxes), file_(std::move(file)) {}
    int message(QWidget* parent, const QString& text, const QString& title, Icon icon, int buttons,
                int defaultButton) override {
        return boxes_.message(parent, text, title, icon, buttons, defaultButton);
    }
    QString chooseFile(QWidget*, const FileDialogRequest&) override { return file_; }

  private:
    Prompter& boxes_;
    QString file_;
};

// Screenshots the next message box once it is up and presses its default button.
void ShootNextBox(const char* name, QWidget* besides, int tries = 50) {
    QTimer::singleShot(100, [name, besides, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == besides) {
            if (tries > 0) ShootNextBox(name, besides, tries - 1);
            return;
        }
        Shot(name);
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    });
}

template <typename T>
T* Find(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

void WaitForReading(WorkbookImportDialog* w, const std::function<void()>& start) {
    QSignalSpy read(w, &WorkbookImportDialog::readingEnded);
    start();
    if (read.isEmpty()) read.wait(20000);
}

void WalkImportWindow(WorkbookImportDialog* w) {
    WaitForReading(w, [w] { Find<QPushButton>(w, names::kWorkbookBrowseButton)->click(); });
    Shot("1-loaded");
    auto* preview = Find<QTreeWidget>(w, names::kWorkbookPreview);
    preview->scrollToBottom();
    Shot("1-scrolled");
    preview->scrollToTop();
    Find<QCheckBox>(w, names::kWorkbookCheckAll)->click();
    Shot("2-checked");
    auto* sheets = Find<QComboBox>(w, names::kWorkbookSheetList);
    auto choose = [w, sheets](const QString& name) {
        const int index = sheets->findText(name);
        sheets->setCurrentIndex(index);
        WaitForReading(w, [sheets, index] { emit sheets->activated(index); });
    };
    ShootNextBox("3-refused", w);
    choose(QStringLiteral("十六列"));
    Shot("4-after-refusal");
    choose(QStringLiteral("备案表"));
    Find<QCheckBox>(w, names::kWorkbookCheckAll)->click();
    Find<QRadioButton>(w, names::kWorkbookOverwrite)->click();
    ShootNextBox("5-imported", w);
    Find<QPushButton>(w, names::kWorkbookRunButton)->click();
    Shot("6-summary");
    Find<QPushButton>(w, names::kWorkbookCloseButton)->click();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QApplication app(argc, argv);
    ApplyProgramLook(app);
    LoadQtTranslations(app);
    prefix = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());
    PickingPrompter prompter(CurrentPrompter(), QString::fromLocal8Bit(argv[2]));
    SetPrompter(&prompter);

    MainWindowServices services;
    services.localHost = [](bool ip) {
        return ip ? QStringLiteral("10.77.0.1") : QStringLiteral("LAB");
    };
    MainWindow window(services);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QTest::qWait(300);

    QTimer::singleShot(300, [] {
        auto* w = qobject_cast<WorkbookImportDialog*>(QApplication::activeModalWidget());
        if (w) WalkImportWindow(w);
    });
    window.findChild<QAction*>(names::kImportWorkbookAction)->trigger();
    Shot("7-filing-list");

    // The export goes to the desktop's spreadsheet program, or says where the file is.
    ShootNextBox("8-export", nullptr, 100);
    window.findChild<QAction*>(names::kExportFilingAction)->trigger();
    QTest::qWait(8000);
    Shot("9-after-export");
    SetPrompter(nullptr);
    return 0;
}
