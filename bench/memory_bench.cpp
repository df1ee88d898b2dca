// Recording a /24 run into the network's memory with 1,000,000 sightings and 100,000 incidents
// already stored; history of a MAC; the incident window's first page; growth per stable run.
// memory_bench [folder]
#include "core/filing/database.h"
#include "core/memory/memory_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zelvarin;

namespace {

// Row counts Fill writes straight into the tables, bypassing the memory store.
constexpr int kSightings = 1000000;
constexpr int kIncidents = 100000;

// Four bytes of n plus n % 7 make distinct MACs for distinct n: n = 5000001 (0x4C4B41) gives
// 02-00-4C-4B-41-06.
QString Mac(int n) {
    return QStringLiteral("02-%1-%2-%3-%4-%5")
        .arg((n >> 24) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((n >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(n % 7, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Uses only the low three bytes of n, so addresses are distinct for n below 2^24, which covers all
// 1,000,000 sightings.
QString Ip(int n) {
    return QStringLiteral("10.%1.%2.%3").arg((n >> 16) & 0xFF).arg((n >> 8) & 0xFF).arg(n & 0xFF);
}

// Needs the sightings and incidents tables to exist already, which main ensures by opening the
// store for recording before calling this.
void Fill(const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery q(db);
    // Positional VALUES: the eight values must match the sightings table's column count and order.
    q.prepare(QStringLiteral("INSERT INTO sightings VALUES (?, ?, 'PC', 'WG', 1000, 2000, 3, '')"));
    for (int i = 0; i < kSightings; ++i) {
        q.bindValue(0, Ip(i));
        q.bindValue(1, Mac(i));
        q.exec();
    }
    q.prepare(
        QStringLiteral("INSERT INTO incidents (kind, ip, mac, state, reason, first_seen, "
                       "last_seen, times_seen) VALUES ('mac-not-filed', ?, ?, ?, ?, 1000, "
                       "?, 1)"));
    for (int i = 0; i < kIncidents; ++i) {
        // Every tenth incident is open, 10,000 in all; the rest are closed as corrected, and
        // last_seen steps back one second per incident.
        const bool live = i % 10 == 0;
        // i * 7 stays below 700,000, so every incident's address also appears among the sightings.
        q.bindValue(0, Ip(i * 7));
        q.bindValue(1, Mac(i * 7));
        q.bindValue(2, live ? QStringLiteral("open") : QStringLiteral("closed"));
        q.bindValue(3, live ? QString() : QStringLiteral("corrected"));
        q.bindValue(4, qint64(QDateTime::currentSecsSinceEpoch() - i));
        q.exec();
    }
    db.commit();
    db.close();
    // Dropping the last handle before removeDatabase keeps Qt from removing a connection that is
    // still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// Takes a copy, so callers keep their order; for 20 values it returns the 11th smallest, for 25
// the 13th.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    SetDatabaseFolder(folder);
    // Opening and closing the filing database, then the memory connection, creates the file and
    // its tables before Fill writes into them.
    if (!OpenDB()) return 1;
    CloseDB();
    const QString path = DatabasePath();
    MemoryConnection conn;
    if (!conn.openForRecording(path)) return 1;
    conn.close();
    QElapsedTimer t;
    t.start();
    Fill(path);
    std::printf("filled %d sightings, %d incidents in %.1f s; file %.1f MB\n", kSightings,
                kIncidents, t.elapsed() / 1000.0, QFileInfo(path).size() / 1e6);
    if (!conn.openForRecording(path)) return 1;

    // A /24 whose hosts are partly known, with a few findings each run.
    ScanPlan plan{QStringLiteral("10.200.0."), 1, 254, ScanMethod::Udp137, false};
    QVector<ScanRow> rows;
    QVector<AddressPair> compared;
    QVector<Finding> findings;
    // Mac(5000000 + i) lies beyond the filled range, so these MACs are absent from the filled
    // sightings; every 20th host adds a finding, 12 in all.
    for (int i = 1; i <= 254; ++i) {
        const QString ip = QStringLiteral("10.200.0.%1").arg(i);
        const QString mac = Mac(5000000 + i);
        rows.append(
            {QString::number(i), ip, mac, QStringLiteral("PC%1").arg(i), QStringLiteral("WG")});
        compared.append({ip, mac});
        if (i % 20 == 0) findings.append({FindingKind::MacNotFiled, mac, ip, QString()});
    }
    std::vector<double> record;
    qint64 sizeAfterWarmUp = 0;
    // Runs 0 to 4 are warm-up: the size is taken before run 5, so the growth below spreads over
    // the last 20 runs.
    for (int run = 0; run < 25; ++run) {
        if (run == 5) sizeAfterWarmUp = QFileInfo(path).size();
        // Each run is stamped 300 s after the previous one.
        const QDateTime at = QDateTime::currentDateTime().addSecs(run * 300);
        const ScanRunRecord scan = RunRecordFrom(plan, at, rows, false, QStringLiteral("bench"));
        ComparisonRecord comparison{at, findings, compared, {}, QStringLiteral("bench")};
        t.restart();
        if (!conn.store().recordCheck(&scan, &comparison)) return 1;
        record.push_back(t.nsecsElapsed() / 1e6);
    }
    const double growth = double(QFileInfo(path).size() - sizeAfterWarmUp) / 20;

    std::vector<double> history, page;
    // Mac(i * 40000) reaches at most n = 760,000, so every history lookup asks for a MAC present
    // in the sightings.
    for (int i = 0; i < 20; ++i) {
        QVector<Sighting> s;
        t.restart();
        if (!conn.store().historyOfMac(Mac(i * 40000), s)) return 1;
        history.push_back(t.nsecsElapsed() / 1e6);
        QVector<Incident> incidents;
        t.restart();
        // Reads at most 1,000 of the 10,000 open incidents, as the window's first page would.
        if (!conn.store().incidents(IncidentFilter::Open, incidents, 1000)) return 1;
        page.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf(
        "record one /24 run (scan + comparison, one transaction): median %.1f ms, max %.1f ms\n",
        Median(record), *std::max_element(record.begin(), record.end()));
    std::printf("history --mac: median %.2f ms\n", Median(history));
    std::printf("incident window first page (1,000 open): median %.1f ms\n", Median(page));
    std::printf("growth per stable run: %.0f bytes\n", growth);
    return 0;
}
