// Reading a 10,000-row .xlsx sheet into the workbook import window's preview (target under
// 2 s), and how long the window's thread goes without handling an event meanwhile (it should
// stay answering). The workbook is the filing-table export of 10,000 records.
// Run inside scripts/in-netns.sh with QT_QPA_PLATFORM=offscreen; prints the median and the
// worst of a few runs.
#include "core/export/filing_sheet.h"
#include "core/filing/database.h"
#include "core/filing/filing_schema.h"
#include "gui/import/workbook_import_dialog.h"
#include "gui/import/workbook_import_names.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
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

void FillTable() {
    if (!OpenDB()) std::abort();  // creates the file
    CloseDB();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(DatabasePath());
        if (!db.open()) std::abort();
        db.transaction();
        QSqlQuery q(db);
        QStringList marks(kFilingColumnCount - 1, QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO 备案表 (%1) VALUES (%2)")
                      .arg(FilingColumns().mid(1).join(','), marks.join(',')));
        for (int i = 0; i < kRecords; ++i) {
            q.addBindValue(
                QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256));
            q.addBindValue(QStringLiteral("00-16-3E-00-%1-%2")
                               .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
                               .arg(i % 256, 2, 16, QLatin1Char('0'))
                               .toUpper());
            for (int c = 3; c < kFilingColumnCount; ++c)
                q.addBindValue(QStringLiteral("第%1列 值%2").arg(c).arg(i));
            if (!q.exec()) std::abort();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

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
    FillTable();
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
