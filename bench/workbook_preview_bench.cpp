// Reading a 10,000-row .xlsx sheet into the workbook import window's preview (target under
// 2 s), and how long the window's thread goes without handling an event meanwhile (it should
// stay answering). The workbook is the filing-table export of 10,000 records.
// Run inside scripts/in-netns.sh with QT_QPA_PLATFORM=offscreen; prints the median and the
// worst of a few runs.
#include "core/export/filing_sheet.h"
#include "core/filing/database.h"
#include "filled_database.h"
#include "gui/import/workbook_import_dialog.h"
#include "gui/import/workbook_import_names.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zelvarin;

namespace {

constexpr int kRecords = 10000;
constexpr int kRuns = 5;

// Picks one file in every file dialog; answers every message with its default.
class PickingPrompter : public Prompter {
  public:
    QString file;
    int message(QWidget*, const QString&, const QString&, Icon, int, int defaultButton) override {
        return defaultButton;
    }
    QString chooseFile(QWidget*, const FileDialogRequest&) override { return file; }
};

struct Run {
    qint64 totalMs = 0;     // from the pick to a filled, painted preview
    qint64 longestGap = 0;  // the longest stretch without a 5 ms tick getting through
};

Run PreviewOnce() {
    WorkbookImportDialog dialog;
    dialog.show();
    auto* browse =
        dialog.findChild<QPushButton*>(QString::fromLatin1(names::kWorkbookBrowseButton));
    auto* preview = dialog.findChild<QTreeWidget*>(QString::fromLatin1(names::kWorkbookPreview));

    Run run;
    QElapsedTimer clock, sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { run.longestGap = std::max(run.longestGap, sinceTick.restart()); });
    QEventLoop loop;
    QObject::connect(&dialog, &WorkbookImportDialog::readingEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    ticker.start();
    sinceTick.start();
    clock.start();
    QTimer::singleShot(0, browse, &QPushButton::click);
    loop.exec();
    // Paint the filled list once, as a person would see it.
    preview->repaint();
    run.totalMs = clock.elapsed();
    run.longestGap = std::max(run.longestGap, sinceTick.elapsed());
    if (preview->topLevelItemCount() != kRecords) {
        std::fprintf(stderr, "preview holds %d rows\n", preview->topLevelItemCount());
        std::abort();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());
    bench::FillFilingDatabase(DatabasePath(), kRecords);
    const QString book = dir.filePath(QStringLiteral("10000.xlsx"));
    if (!ExportFilingTable(DatabasePath(), book)) std::abort();
    PickingPrompter prompter;
    prompter.file = book;
    SetPrompter(&prompter);

    std::vector<qint64> totals, gaps;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = PreviewOnce();
        totals.push_back(r.totalMs);
        gaps.push_back(r.longestGap);
    }
    std::sort(totals.begin(), totals.end());
    std::sort(gaps.begin(), gaps.end());
    std::printf("10,000-row .xlsx into the preview: median %lld ms, worst %lld ms\n",
                (long long)totals[kRuns / 2], (long long)totals.back());
    std::printf("longest stretch without events: median %lld ms, worst %lld ms\n",
                (long long)gaps[kRuns / 2], (long long)gaps.back());
    SetPrompter(nullptr);
    return 0;
}
