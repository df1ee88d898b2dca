// The lists of the main window: sorting a large filing list by a header click's comparison,
// and a scan's rows arriving in the scan list of a shown window.
#include "core/lists/list_compare.h"
#include "core/scan/scan_driver.h"
#include "gui/main_window/main_window.h"
#include "gui/widgets/list_view_helpers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QTreeWidget>

using namespace zelvarin;

namespace {

// 10,000 filed rows of 18 columns, addresses in random order across a /16.
std::unique_ptr<QTreeWidget> FilingList(int rows) {
    // The list gets the report style and column count a filing list has, so the sort timed below
    // works on a comparable view.
    auto list = std::make_unique<QTreeWidget>();
    MakeReportList(list.get());
    list->setColumnCount(18);
    AddListStyle(list.get(),
                 ListStyle::FullRowSelect | ListStyle::CheckBoxes | ListStyle::GridLines);
    // A fixed seed gives every run the same address order, so timings from different runs compare.
    QRandomGenerator random(7);
    QList<QTreeWidgetItem*> items;
    for (int n = 0; n < rows; ++n) {
        QStringList cells;
        // Column 1 draws from 40 × 256 = 10,240 addresses, so 10,000 rows repeat many IPs and the
        // comparison must order equal keys.
        cells << QString::number(n + 1)
              << QStringLiteral("10.20.%1.%2").arg(random.bounded(40)).arg(random.bounded(256))
              << QStringLiteral("00-0A-E4-20-%1-%2").arg(n >> 8).arg(n & 0xFF);
        // Columns 3 to 16 repeat every 97 rows; column 17 holds the row number again.
        for (int c = 3; c < 17; ++c) cells << QStringLiteral("值%1-%2").arg(c).arg(n % 97);
        cells << QString::number(n + 1);
        items << new QTreeWidgetItem(cells);
    }
    list->addTopLevelItems(items);
    // The list is shown so each sort also has a visible view to update.
    list->resize(800, 400);
    list->show();
    return list;
}

// Toggling direction makes every iteration reverse the order left by the previous one, and
// processEvents keeps the repaint inside the timing.
void BM_SortFilingListByIp(benchmark::State& state) {
    auto list = FilingList(static_cast<int>(state.range(0)));
    int direction = 0;
    for (auto _ : state) {
        SortListView(list.get(), 1, kCompareIp, direction);
        direction ^= 1;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SortFilingListByIp)->Arg(10000)->Unit(benchmark::kMillisecond);

// Same as the IP case on column 0 with the number comparison, but always on 10,000 rows regardless
// of any argument.
void BM_SortFilingListByNumber(benchmark::State& state) {
    auto list = FilingList(10000);
    int direction = 0;
    for (auto _ : state) {
        SortListView(list.get(), 0, kCompareNumber, direction);
        direction ^= 1;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SortFilingListByNumber)->Unit(benchmark::kMillisecond);

// 254 answering rows reaching a shown main window, as the driver delivers them, painted.
void BM_AppendScanRows(benchmark::State& state) {
    MainWindowServices services;
    services.localHost = [](bool) { return QString(); };
    MainWindow form(services);
    form.show();
    QCoreApplication::processEvents();
    ScanDriver* driver = form.findChild<ScanDriver*>();
    // Clearing first means each iteration adds 254 rows to an empty list; processing events after
    // every emitted row paints each row as it arrives.
    for (auto _ : state) {
        form.scanList()->clear();
        for (int a = 1; a <= 254; ++a) {
            emit driver->rowReady(
                {QString::number(a), QStringLiteral("192.168.0.%1").arg(a),
                 QStringLiteral("00-0A-E4-20-53-%1").arg(a, 2, 16, QLatin1Char('0')).toUpper(),
                 QStringLiteral("PC%1").arg(a), QStringLiteral("WORKGROUP")});
            QCoreApplication::processEvents();
        }
    }
}
BENCHMARK(BM_AppendScanRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, so the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
