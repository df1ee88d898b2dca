// Save and load of a scan file of 10,000 rows (target: under 200 ms each). Run inside
// scripts/in-netns.sh: scan_file_bench --benchmark_repetitions=5
#include "core/scan/scan_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

using namespace zelvarin;

namespace {

// Rows makes 1,000 of these silent and 9,000 answering.
constexpr int kRows = 10000;

// Every tenth row is silent; answering rows carry names in code page 936.
QVector<ScanRow> Rows() {
    QVector<ScanRow> rows;
    rows.reserve(kRows);
    // Only answering rows are numbered: i = 0 .. 8 get 1 .. 9, i = 9 is silent, i = 10 gets 10 and
    // i = 20 gets 19.
    int number = 0;
    for (int i = 0; i < kRows; ++i) {
        const QString ip =
            QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        if (i % 10 == 9) {
            rows.append(SilentRow(ip));
            continue;
        }
        rows.append({QString::number(++number), ip,
                     QStringLiteral("00-16-3E-%1-%2-%3")
                         .arg(i / 65536, 2, 16, QLatin1Char('0'))
                         .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
                         .arg(i % 256, 2, 16, QLatin1Char('0'))
                         .toUpper(),
                     QStringLiteral("财务室-%1").arg(i), QStringLiteral("办公网,一楼")});
    }
    return rows;
}

void SaveScanFile10k(benchmark::State& state) {
    const QVector<ScanRow> rows = Rows();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.ipm"));
    // Every iteration rewrites the same path, so each timed save writes the whole file.
    for (auto _ : state)
        if (!SaveScanFile(path, rows).ok()) state.SkipWithError("save failed");
}
BENCHMARK(SaveScanFile10k)->Unit(benchmark::kMillisecond);

void LoadScanFile10k(benchmark::State& state) {
    const QVector<ScanRow> rows = Rows();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.ipm"));
    // The file is written once before timing, so only loads are measured.
    if (!SaveScanFile(path, rows).ok()) std::abort();
    for (auto _ : state) {
        const ScanFileContent content = LoadScanFile(path);
        // kRows includes the silent rows, so a load that dropped them is reported as failed.
        if (content.rows.size() != kRows) state.SkipWithError("load failed");
        // Keeps the loaded content from being optimised away.
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(LoadScanFile10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
