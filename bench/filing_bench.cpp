// Timing of the filing list reload and of one editor save, on a table of 10,000 records.
// Run inside scripts/in-netns.sh with QT_QPA_PLATFORM=offscreen; prints the median of a few
// runs of each.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"
#include "filled_database.h"
#include "gui/filing/filing_list_panel.h"
#include "gui/filing/record_editor_dialog.h"
#include "gui/widgets/prompter.h"
#include "silent_prompter.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zelvarin;

namespace {

double MedianMs(int runs, const std::function<void()>& body) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Saves without the list rebuild, which the reload figure covers.
void BenchSaves(const char* where) {
    static int serial = 0;
    RecordEditorDialog editor{QString()};
    const double add = MedianMs(31, [&] {
        editor.startAdding();
        ++serial;
        editor.setBoxText(0, QStringLiteral("172.16.%1.%2").arg(serial / 256).arg(serial % 256));
        editor.setBoxText(1, QStringLiteral("02-00-00-00-%1-%2")
                                 .arg(serial / 256, 2, 16, QLatin1Char('0'))
                                 .arg(serial % 256, 2, 16, QLatin1Char('0')));
        editor.setBoxText(15, QStringLiteral("备注"));
        editor.save();
    });
    const double edit = MedianMs(31, [&] {
        ++serial;
        editor.setBoxText(0, QStringLiteral("172.17.%1.%2").arg(serial / 256).arg(serial % 256));
        editor.setBoxText(1, QStringLiteral("02-00-00-01-%1-%2")
                                 .arg(serial / 256, 2, 16, QLatin1Char('0'))
                                 .arg(serial % 256, 2, 16, QLatin1Char('0')));
        editor.save();
    });
    std::printf("editor save (%s), add mode, both duplicate checks: %.2f ms (target < 20 ms)\n",
                where, add);
    std::printf("editor save (%s), edit mode, IP and MAC changed: %.2f ms (target < 20 ms)\n",
                where, edit);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SilentPrompter prompter;
    SetPrompter(&prompter);
    constexpr int kRecords = 10000;
    QTemporaryDir dir;
    SetDatabaseFolder(dir.path());
    bench::FillFilingDatabase(DatabasePath(), kRecords);

    QTreeWidget list;
    list.setColumnCount(18);
    list.setHeaderLabels(FilingListHeaders());
    list.setColumnHidden(17, true);
    list.resize(900, 400);
    list.show();
    QLabel label;
    FilingListPanel panel(&list, &label, nullptr);
    const double reload = MedianMs(7, [&] { panel.reload(); });
    std::printf("addLIST, %d records: %.1f ms (target < 500 ms)\n", list.topLevelItemCount(),
                reload);

    // A committed write waits for the disk (SQLite syncs the journal and the file); the same
    // saves in memory-backed /dev/shm show the part that is Zelvarin's own.
    BenchSaves("disk");
    QTemporaryDir shm(QStringLiteral("/dev/shm/zelvarin-bench-XXXXXX"));
    if (shm.isValid()) {
        SetDatabaseFolder(shm.path());
        bench::FillFilingDatabase(DatabasePath(), kRecords);
        BenchSaves("/dev/shm");
    }
    CloseDB();
    SetDatabaseFolder(QString());
    SetPrompter(nullptr);
    return 0;
}
