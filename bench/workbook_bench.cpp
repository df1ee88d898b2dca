// Spreadsheet export and import on 10,000 filing records: the export from the database to a
// written .xlsx (target under 1 s) and the reading of a 10,000-row .xlsx sheet (target under
// 2 s). Run inside scripts/in-netns.sh.
#include "core/export/filing_sheet.h"
#include "core/filing/filing_schema.h"
#include "core/import/workbook_reader.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace zelvarin;

namespace {

constexpr int kRecords = 10000;

QVariantList Record(int i) {
    // Values are in table order: i + 1, the address and MAC from i's three bytes, then filler text
    // for each column from 3 up.
    QVariantList r{qlonglong(i + 1),
                   QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256),
                   QStringLiteral("00-16-3E-%1-%2-%3")
                       .arg(i / 65536, 2, 16, QLatin1Char('0'))
                       .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
                       .arg(i % 256, 2, 16, QLatin1Char('0'))
                       .toUpper()};
    for (int c = 3; c < kFilingColumnCount; ++c)
        r.append(QStringLiteral("第%1列 值%2").arg(c).arg(i));
    // Index 15 is overwritten with 138 followed by i padded to eight digits: i = 42 gives
    // 13800000042.
    r[15] = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
    return r;
}

QString MakeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("ipmac.mdb"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        if (!db.open() || !CreateFilingSchema(db)) std::abort();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO 备案表 VALUES (?%1)").arg(QString(",?").repeated(16)));
        for (int i = 0; i < kRecords; ++i) {
            for (const QVariant& v : Record(i)) q.addBindValue(v);
            if (!q.exec()) std::abort();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

void ExportFilingTable10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = MakeDatabase(dir);
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    // Each iteration exports the whole table again over the same out.xlsx.
    for (auto _ : state)
        if (!ExportFilingTable(db, out)) state.SkipWithError("export failed");
}
// Uses wall-clock time, which includes disk waits that CPU time would leave out.
BENCHMARK(ExportFilingTable10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadSheet10k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    // The workbook is exported once, outside the timed loop.
    if (!ExportFilingTable(MakeDatabase(dir), out)) std::abort();
    for (auto _ : state) {
        const SheetResult r = ReadSheet(out, FilingSheetName());
        // A failed read, or one that holds other than exactly kRecords rows, marks the benchmark
        // as skipped with an error.
        if (!r || r.sheet.rows.size() != kRecords) state.SkipWithError("read failed");
    }
}
BENCHMARK(ReadSheet10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
