// Backup and compaction of a filing database of 10,000 records, every column filled (target:
// under 1 s each). Run inside scripts/in-netns.sh: db_maintenance_bench --benchmark_repetitions=5
#include "core/filing/database_maintenance.h"
#include "core/filing/filing_schema.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdlib>

using namespace zelvarin;

namespace {

constexpr int kRecords = 10000;

void FillDatabase(const QString& path) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        if (!db.open() || !CreateFilingSchema(db)) std::abort();
        db.transaction();
        QSqlQuery q(db);
        const QStringList marks(kFilingColumnCount - 1, QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO 备案表 (%1) VALUES (%2)")
                      .arg(FilingColumns().mid(1).join(u','), marks.join(u',')));
        for (int i = 0; i < kRecords; ++i) {
            q.addBindValue(
                QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256));
            q.addBindValue(QStringLiteral("00-16-3E-%1-%2-%3")
                               .arg(i / 65536, 2, 16, QLatin1Char('0'))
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

void Backup10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    FillDatabase(db);
    const QDateTime at = QDateTime::currentDateTime();
    for (auto _ : state)  // the same name each time: every backup replaces the one before
        if (!BackupDatabase(db, at).result) state.SkipWithError("backup failed");
}
BENCHMARK(Backup10k)->Unit(benchmark::kMillisecond);

void Compact10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    FillDatabase(db);
    for (auto _ : state)
        if (!CompactDatabase(db)) state.SkipWithError("compaction failed");
}
BENCHMARK(Compact10k)->Unit(benchmark::kMillisecond);

void Restore10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("ipmac.mdb"));
    FillDatabase(db);
    const BackupResult backup = BackupDatabase(db, QDateTime::currentDateTime());
    if (!backup.result) std::abort();
    for (auto _ : state)
        if (!RestoreDatabase(db, backup.path)) state.SkipWithError("restore failed");
}
BENCHMARK(Restore10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
