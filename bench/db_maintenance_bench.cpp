// Backup and compaction of a filing database of 10,000 records, every column filled (target:
// under 1 s each). Run inside scripts/in-netns.sh: db_maintenance_bench --benchmark_repetitions=5
#include "core/filing/database_maintenance.h"
#include "filled_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

using namespace zelvarin;

namespace {

// Each benchmark below fills its own database in its own temporary folder, so no case sees files
// left by another.
constexpr int kRecords = 10000;

// The 10,000 records are written before the loop, so only BackupDatabase is timed; a failed backup
// marks this benchmark with an error instead of ending the process.
void Backup10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    bench::FillFilingDatabase(db, kRecords);
    const QDateTime at = QDateTime::currentDateTime();
    for (auto _ : state)  // the same name each time: every backup replaces the one before
        if (!BackupDatabase(db, at).result) state.SkipWithError("backup failed");
}
BENCHMARK(Backup10k)->Unit(benchmark::kMillisecond);

// Every iteration compacts the same file in place; filling happens outside the timed loop.
void Compact10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    bench::FillFilingDatabase(db, kRecords);
    for (auto _ : state)
        if (!CompactDatabase(db)) state.SkipWithError("compaction failed");
}
BENCHMARK(Compact10k)->Unit(benchmark::kMillisecond);

// One backup is made before the loop and every iteration restores from that same file, so the
// restore must leave backup.path in place; without a backup nothing could be timed, hence the
// abort.
void Restore10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    bench::FillFilingDatabase(db, kRecords);
    const BackupResult backup = BackupDatabase(db, QDateTime::currentDateTime());
    if (!backup.result) std::abort();
    for (auto _ : state)
        if (!RestoreDatabase(db, backup.path)) state.SkipWithError("restore failed");
}
BENCHMARK(Restore10k)->Unit(benchmark::kMillisecond);

}  // namespace

// Google Benchmark parses and removes its own flags from argc and argv after the application
// object has taken them, then runs the three registered cases.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
