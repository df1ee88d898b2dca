// Filing 1,000 scan rows into a table of 10,000 records, overwrite mode, no questions: the
// core loop alone, and the import window's run (offscreen) with its progress bar and the
// events it lets through per row. Rows are saved in batches of at most 200 rows or 100 ms.
// Run inside scripts/in-netns.sh with QT_QPA_PLATFORM=offscreen; prints the median of a
// few runs. Optional argument: the folder for the database (default: a temporary folder).
#include "core/filing/database.h"
#include "core/import/scan_row_import.h"
#include "filled_database.h"
#include "gui/import/scan_import_dialog.h"
#include "gui/import/scan_import_names.h"
#include "gui/widgets/prompter.h"
#include "silent_prompter.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zelvarin;

namespace {

constexpr int kRecords = 10000;
constexpr int kRows = 1000;

// Scan rows whose IPs are all filed (spread over the table) or none of them.
QVector<ScanRow> ScanRows(int run, bool filed) {
    QVector<ScanRow> rows;
    for (int i = 0; i < kRows; ++i) {
        const int n = filed ? i * (kRecords / kRows) : 200000 + run * kRows + i;
        rows << ScanRow{QString::number(i + 1), bench::RecordIp(n),
                        QStringLiteral("02-00-00-%1-%2-%3")
                            .arg(run, 2, 16, QLatin1Char('0'))
                            .arg(i / 256, 2, 16, QLatin1Char('0'))
                            .arg(i % 256, 2, 16, QLatin1Char('0'))
                            .toUpper(),
                        QStringLiteral("PC-%1").arg(i), QStringLiteral("WORKGROUP")};
    }
    return rows;
}

double MedianMs(int runs, const std::function<void(int)>& body) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        body(i);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SilentPrompter prompter;
    SetPrompter(&prompter);
    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                                : QString());
    if (!temp.isValid()) return 1;
    SetDatabaseFolder(temp.path());
    bench::FillFilingDatabase(DatabasePath(), kRecords);

    const ImportPlan plan = ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Overwrite, kRows);
    int imported = 0;
    const double overwrite = MedianMs(5, [&](int run) {
        imported = ImportIntoFilingTable(ScanImportRows(ScanRows(run, true)), plan).imported;
    });
    std::printf(
        "core loop, 1,000 rows all filed (overwritten) in 10,000 records: %.0f ms "
        "(%d imported; target < 1000 ms)\n",
        overwrite, imported);
    const double added = MedianMs(5, [&](int run) {
        imported = ImportIntoFilingTable(ScanImportRows(ScanRows(run, false)), plan).imported;
    });
    std::printf("core loop, 1,000 new rows added to 10,000+ records: %.0f ms (%d imported)\n",
                added, imported);

    // The window: progress bar, events let through per row, the summary and the reload
    // signal (not connected here).
    QTreeWidget scanList;
    scanList.setColumnCount(5);
    ScanImportDialog window(&scanList);
    window.findChild<QRadioButton*>(QString::fromLatin1(names::kScanImportOverwrite))->click();
    window.show();
    auto* run = window.findChild<QPushButton*>(QString::fromLatin1(names::kScanImportRunButton));
    const double windowMs = MedianMs(5, [&](int r) {
        scanList.clear();
        for (const ScanRow& row : ScanRows(r, true))
            new QTreeWidgetItem(&scanList,
                                {row.number, row.ip, row.mac, row.computerName, row.workgroup});
        run->click();
    });
    std::printf("import window, 1,000 rows all filed, overwrite: %.0f ms (target < 1000 ms)\n",
                windowMs);

    CloseDB();
    SetDatabaseFolder(QString());
    SetPrompter(nullptr);
    return 0;
}
