// The full comparison of 254 scan rows against 10,000 filed records, through the lists of a
// shown window: reading both lists, the lookups, the findings and the final selections.
#include "core/monitor/comparison.h"
#include "gui/monitor/comparison_commands.h"
#include "gui/widgets/list_view_helpers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

using namespace zelvarin;

namespace {

constexpr int kFiled = 10000;
constexpr int kScanned = 254;

QString Mac(int n) {
    return QStringLiteral("00-0A-%1-%2-%3-%4")
        .arg((n >> 24) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((n >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString Ip(int n) {
    return QStringLiteral("10.%1.%2.%3").arg((n >> 16) & 0xFF).arg((n >> 8) & 0xFF).arg(n & 0xFF);
}

// kind 0: every host matches its record, found near the end of the list (no finding);
// kind 1: no host is filed (two findings each, every lookup a miss: the worst case).
struct Window {
    explicit Window(int kind) {
        auto* layout = new QVBoxLayout(&window);
        for (QTreeWidget* l : {scanList, filingList, findingsList}) {
            layout->addWidget(l);
            MakeReportList(l);  // as the main window sets its lists up
        }
        for (QCheckBox* c : {compareIpCheck, compareMacCheck, clearCheck}) {
            layout->addWidget(c);
            c->setChecked(true);  // clearing keeps the findings list from growing run after run
        }
        scanList->setColumnCount(5);
        filingList->setColumnCount(18);
        findingsList->setColumnCount(3);
        QList<QTreeWidgetItem*> filed;
        for (int i = 0; i < kFiled; ++i) {
            QStringList cols{QString::number(i + 1), Ip(i), Mac(i)};
            for (int c = 3; c < 18; ++c) cols << QStringLiteral("text %1").arg(c);
            filed << new QTreeWidgetItem(cols);
        }
        filingList->addTopLevelItems(filed);
        for (int i = 0; i < kScanned; ++i) {
            const int n = kind == 0 ? kFiled - kScanned + i : kFiled + 1000 + i;
            new QTreeWidgetItem(scanList, {QString::number(i + 1), Ip(n), Mac(n), "WS", "WG"});
        }
        controller = std::make_unique<ComparisonCommands>(
            ComparisonCommands::Controls{.window = &window,
                                         .scanList = scanList,
                                         .filingList = filingList,
                                         .findingsList = findingsList,
                                         .compareIpCheck = compareIpCheck,
                                         .compareMacCheck = compareMacCheck,
                                         .clearBeforeCompareCheck = clearCheck});
        window.resize(800, 600);
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    QTreeWidget* scanList = new QTreeWidget;
    QTreeWidget* filingList = new QTreeWidget;
    QTreeWidget* findingsList = new QTreeWidget;
    QCheckBox* compareIpCheck = new QCheckBox;
    QCheckBox* compareMacCheck = new QCheckBox;
    QCheckBox* clearCheck = new QCheckBox;
    std::unique_ptr<ComparisonCommands> controller;
};

void BM_FullComparison(benchmark::State& state) {
    Window w(int(state.range(0)));
    for (auto _ : state) {
        w.controller->compareAll();
        state.PauseTiming();
        QApplication::processEvents();  // let the views catch up outside the measurement
        state.ResumeTiming();
    }
    state.counters["findings"] = w.findingsList->topLevelItemCount();
}
BENCHMARK(BM_FullComparison)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CompareAllCore(benchmark::State& state) {
    QVector<AddressPair> filed;
    for (int i = 0; i < kFiled; ++i) filed.append({Ip(i), Mac(i)});
    QVector<AddressPair> scanned;
    for (int i = 0; i < kScanned; ++i) scanned.append({Ip(kFiled + i), Mac(kFiled + i)});
    for (auto _ : state) {
        const FilingLookup lookup(filed);
        benchmark::DoNotOptimize(CompareAll(scanned, lookup, {true, true}));
    }
}
BENCHMARK(BM_CompareAllCore)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
