// The register with 100,000 filed records, on SQLite or on a PostgreSQL server:
//   register_bench LOCATION     (an ipmac.mdb path that does not exist yet, or the URI of an
//                                empty database; run inside scripts/in-netns.sh)
// 1. One comparison of a /24 scan as zelvarin-cli check does it, by phase: reading the filed
//    rows the scan can match, the lookups, recording the run and its findings.
// 2. 20 sensors recording a /24 run each at the same moment, on connections of their own:
//    wall time, failures reaching the caller, and whether any incident was raised twice.
#include "core/filing/filing_store.h"
#include "core/filing/located_engine.h"
#include "core/filing/postgres_engine.h"
#include "core/memory/memory_database.h"
#include "core/memory/register_setup.h"
#include "core/monitor/comparison.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace zelvarin;

namespace {

// Fill writes this many records. The filed halves that Subnet builds in this file use record
// numbers below it (99827 at most), so they match rows written here.
constexpr int kFiled = 100000;
// This is the number of concurrent recorders in SensorsAtOnce. It is also the timesSeen a shared
// host must reach to count as seen by every sensor.
constexpr int kSensors = 20;

QString Ip(int i) {
    return QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
}

// Uses the same three numbers as Ip, as two-digit upper-case hex after a fixed prefix: i = 70000
// gives 00-16-3E-01-11-70, so Mac(i) pairs with Ip(i).
QString Mac(int i) {
    return QStringLiteral("00-16-3E-%1-%2-%3")
        .arg(i / 65536, 2, 16, QLatin1Char('0'))
        .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
        .arg(i % 256, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Writes kFiled records in one transaction through one prepared INSERT, and aborts on a failed
// open, insert or commit.
void Fill(const QString& location) {
    QSqlDatabase db;
    const QString name = QStringLiteral("fill");
    if (location.startsWith(QLatin1String("postgresql://"))) {
        if (!OpenPostgresConnection(*ParsePostgresUri(location, nullptr), name)) std::abort();
        // The false argument fetches the connection opened above without trying to open it again.
        db = QSqlDatabase::database(name, false);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(location);
        if (!db.open()) std::abort();
    }
    db.transaction();
    QSqlQuery q(db);
    QStringList columns, marks;
    // Column 0 is left out of the insert, so there is one placeholder for each column from 1 up.
    for (int c = 1; c < kFilingColumnCount; ++c) {
        columns << u'"' + FilingColumns()[c] + u'"';
        marks << QStringLiteral("?");
    }
    q.prepare(QStringLiteral("INSERT INTO \"备案表\" (%1) VALUES (%2)")
                  .arg(columns.join(u','), marks.join(u',')));
    for (int i = 0; i < kFiled; ++i) {
        // Placeholders 0 and 1 take the address and MAC; column c from 3 on binds to placeholder c
        // - 1 with a text built from c and i.
        q.bindValue(0, Ip(i));
        q.bindValue(1, Mac(i));
        for (int c = 3; c < kFilingColumnCount; ++c)
            q.bindValue(c - 1, QStringLiteral("第%1列 值%2").arg(c).arg(i));
        if (!q.exec()) std::abort();
    }
    if (!db.commit()) std::abort();
    // Runs after the commit so the bulk-loaded table has fresh planner statistics before the timed
    // reads.
    q.exec(QStringLiteral("ANALYZE"));
    // The query and the handle are dropped before removeDatabase, which expects no object still
    // using the named connection.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// A /24 whose first half is filed as it answers and whose second half is not filed at all.
QVector<ScanRow> Subnet(int subnet, int filedFrom) {
    QVector<ScanRow> rows;
    for (int h = 1; h <= 254; ++h) {
        // Rows 1 .. 127 take record filedFrom + h and get its address below; rows 128 .. 254 take
        // n from 1000000 up, past every filed record, and keep their 10.200.subnet.h address.
        const int n = h <= 127 ? filedFrom + h : 1000000 + subnet * 256 + h;
        rows.append({QString::number(h), QStringLiteral("10.200.%1.%2").arg(subnet).arg(h), Mac(n),
                     QStringLiteral("WS%1").arg(h), QStringLiteral("WG")});
        if (h <= 127) rows.last().ip = Ip(n);
    }
    return rows;
}

// Returns elapsed milliseconds with fractions and leaves the timer running.
double Ms(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void OneComparison(const QString& location) {
    // filedFrom = 99700 makes the filed half records 99701 .. 99827, all inside the table.
    const QVector<ScanRow> scan = Subnet(0, kFiled - 300);
    QElapsedTimer t;
    // What reaching the register alone costs (each phase below opens a connection of its own,
    // as the CLI does): a reader opened, its table checked, closed again.
    t.start();
    {
        // The reader is dropped at the end of this scope, so the connection time covers the open
        // and the close.
        const auto probe = FilingReaderFor(location);
        if (!probe->open(DbAccess::Read)) std::abort();
        probe->close();
    }
    const double connect = Ms(t);
    t.restart();
    // What the check reads: the filed rows the scanned addresses can match.
    QStringList ips, macs;
    QVector<AddressPair> rows;
    for (const ScanRow& r : scan) {
        rows.append({r.ip, r.mac});
        ips << r.ip;
        macs << r.mac;
    }
    const auto reader = FilingReaderFor(location);
    QVector<FilingRecord> records;
    // Reads only the filed rows that match the scanned addresses and MACs, and aborts if the read
    // fails.
    if (!FilingStore(*reader).addressesMatching(ips, macs, records)) std::abort();
    const QVector<AddressPair> filed = AddressPairsOf(records);
    const double read = Ms(t);
    t.restart();
    // Times the comparison of the scanned pairs against the pairs just read, on its own.
    const FullComparison result = CompareAll(rows, FilingLookup(filed), CompareChecks{});
    const double compare = Ms(t);
    t.restart();
    MemoryConnection conn;
    // The recording connection is opened after the restart, so the record phase includes the open.
    if (!conn.openForRecording(location)) std::abort();
    ScanRunRecord run;
    run.at = QDateTime::currentDateTime();
    run.rangeKey = QStringLiteral("10.200.0.1-254");
    run.method = QStringLiteral("udp137");
    run.sensor = QStringLiteral("bench");
    run.rows = scan;
    ComparisonRecord c{run.at, result.details, rows, CompareChecks{}, run.sensor};
    // Stores the run and its findings together; the count printed is result.details.size().
    if (!conn.store().recordCheck(&run, &c)) std::abort();
    const double record = Ms(t);
    std::printf(
        "one /24 comparison against %d records: read %.1f ms, compare %.1f ms, "
        "record %.1f ms (%lld findings), total %.1f ms; one connection alone %.1f ms\n",
        kFiled, read, compare, record, qlonglong(result.details.size()), read + compare + record,
        connect);
}

void SensorsAtOnce(const QString& location) {
    // ready and go form a start barrier. Each thread builds its rows, counts itself ready and
    // spins until go, so the wall clock covers only the recording.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::mutex mutex;
    QStringList failures;
    std::vector<std::thread> sensors;
    // Each thread writes only its own slot, so these need no lock; the failures list is shared and
    // is guarded by the mutex.
    std::vector<double> times(kSensors);
    QElapsedTimer wall;
    for (int s = 0; s < kSensors; ++s)
        sensors.emplace_back([&, s] {
            MemoryConnection conn;
            // A failed open does not abort. Its result is passed on in place of recordCheck below,
            // so it counts among the failures.
            const DbResult opened = conn.openForRecording(location);
            ScanRunRecord run;
            run.rangeKey = QStringLiteral("10.201.%1.1-254").arg(s);
            run.method = QStringLiteral("udp137");
            run.sensor = QStringLiteral("sensor%1").arg(s);
            // Every sensor sees its own /24 and, through a routed range, the same 20 hosts.
            run.rows = Subnet(s + 1, s * 254);
            for (int h = 0; h < 20; ++h)
                run.rows.append({QString::number(h), QStringLiteral("10.202.0.%1").arg(h + 1),
                                 Mac(2000000 + h), QStringLiteral("SHARED"), QStringLiteral("WG")});
            QVector<AddressPair> rows;
            for (const ScanRow& r : run.rows) rows.append({r.ip, r.mac});
            ++ready;
            while (!go) std::this_thread::yield();
            QElapsedTimer t;
            t.start();
            run.at = QDateTime::currentDateTime();
            QVector<Finding> findings;
            // Findings are built here rather than compared: the 20 shared 10.202 hosts plus the
            // unfiled half, whose n of 1000000 and up gives a MAC byte of 0F (1000384 / 65536 =
            // 15). Filed rows fall below 65536 and give 00, which makes 147 findings per sensor.
            for (const AddressPair& p : rows)
                if (p.ip.startsWith(QLatin1String("10.202.")) ||
                    p.mac.startsWith(QLatin1String("00-16-3E-0F")))
                    findings.append({FindingKind::MacNotFiled, p.mac, p.ip, QString()});
            ComparisonRecord c{run.at, findings, rows, CompareChecks{}, run.sensor};
            const DbResult r = opened ? conn.store().recordCheck(&run, &c) : opened;
            times[s] = Ms(t);
            const std::lock_guard lock(mutex);
            if (!r) failures << r.description();
        });
    while (ready < kSensors) std::this_thread::yield();
    wall.start();
    go = true;
    for (std::thread& t : sensors) t.join();
    const double total = Ms(wall);
    double slowest = 0;
    for (double v : times) slowest = std::max(slowest, v);

    MemoryConnection conn;
    if (!conn.openForReading(location)) std::abort();
    QVector<Incident> live;
    // Reads back the live incidents through a fresh connection after every sensor has joined.
    if (!conn.store().incidents(IncidentFilter::Live, live)) std::abort();
    QSet<QString> identities;
    int shared = 0;
    for (const Incident& i : live) {
        // Kind, address and MAC together form the key; any repeat of a key counts as a duplicate
        // in the printout.
        identities.insert(i.kind + i.ip + i.mac);
        // A shared host counts only if its incident reached timesSeen 20, once from every sensor.
        if (i.ip.startsWith(QLatin1String("10.202."))) shared += (i.timesSeen == kSensors);
    }
    std::printf(
        "%d sensors recording a /24 each at once: all done in %.0f ms (slowest %.0f ms), "
        "%lld failures reaching a sensor, %lld live incidents, %lld duplicates, "
        "%d of 20 shared hosts counted by every sensor\n",
        kSensors, total, slowest, qlonglong(failures.size()), qlonglong(live.size()),
        qlonglong(live.size() - identities.size()), shared);
    for (const QString& f : failures) std::printf("  failure: %s\n", qPrintable(f));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: register_bench LOCATION\n");
        return 2;
    }
    const QString location = QString::fromLocal8Bit(argv[1]);
    QString said;
    // Sets up the register at the given location and exits with 1 if that fails.
    if (!InitRegister(location, &said)) return 1;
    QElapsedTimer t;
    t.start();
    Fill(location);
    std::printf("filled %d records in %.0f ms\n", kFiled, Ms(t));
    // Runs three comparisons, each printing its own line.
    for (int i = 0; i < 3; ++i) OneComparison(location);
    SensorsAtOnce(location);
    return 0;
}
