#pragma once

#include "common/engine_fixture.h"
#include "core/memory/memory_database.h"
#include "core/memory/memory_store.h"

#include <QFile>

namespace zelvarin::testing {

inline const QDateTime kStart = QDateTime(QDate(2026, 12, 1), QTime(9, 0));

inline Finding MacNotFiled(const char* ip, const char* mac) {
    return {FindingKind::MacNotFiled, QString::fromLatin1(mac), QString::fromLatin1(ip), QString()};
}

inline Finding IpFiledForOther(const char* ip, const char* mac, const char* filed) {
    return {FindingKind::IpFiledForOther, QString::fromLatin1(mac), QString::fromLatin1(ip),
            QString::fromLatin1(filed)};
}

inline ScanRow Row(const QString& ip, const QString& mac, const QString& name = "PC") {
    return {QStringLiteral("1"), ip, mac, name, QStringLiteral("WORKGROUP")};
}

// The memory tables on either engine, recorded into through the store as the program does.
class MemoryTest : public EngineTest {
  public:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const DbResult r = conn_.openForRecording(location());
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
    }
    void TearDown() override {
        conn_.close();
        EngineTest::TearDown();
    }
    // Starts again on an empty register.
    void fresh() {
        TearDown();
        if (GetParam() == Engine::Sqlite) QFile::remove(location());
        SetUp();
    }
    MemoryStore store() { return conn_.store(); }

    // A comparison run at `minutes` after the start: its findings, and the answering rows it
    // compared (each finding's own row is compared too).
    void compare(int minutes, QVector<Finding> findings, QVector<AddressPair> alsoCompared = {},
                 CompareChecks checks = {}) {
        ComparisonRecord c;
        c.at = kStart.addSecs(minutes * 60);
        c.checks = checks;
        for (const Finding& f : findings) c.compared.append({f.ip, f.mac});
        c.compared += alsoCompared;
        c.findings = std::move(findings);
        RecordOutcome outcome;
        const DbResult r = store().recordComparison(c, &outcome);
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
        opened_ += outcome.opened.size();
    }
    // A run at `minutes` after the start that covered 10.0.0.1-20, or only `covered`: UDP 137,
    // or ARP when `arp` says where its answers came from.
    void scan(int minutes, QVector<ScanRow> rows,
              const QString& range = QStringLiteral("10.0.0.1-20"), ArpSource arp = ArpSource::None,
              std::optional<QStringList> covered = std::nullopt) {
        ScanRunRecord run;
        run.at = kStart.addSecs(minutes * 60);
        run.rangeKey = range;
        run.method = ScanMethodName(arp == ArpSource::None ? ScanMethod::Udp137 : ScanMethod::Arp);
        run.arpSource = arp;
        run.rows = std::move(rows);
        if (covered)
            run.coveredIps = *covered;
        else
            for (int i = 1; i <= 20; ++i) run.coveredIps.append(QStringLiteral("10.0.0.%1").arg(i));
        RecordOutcome outcome;
        const DbResult r = store().recordScan(run, &outcome);
        ASSERT_TRUE(r.ok()) << r.description().toStdString();
        opened_ += outcome.opened.size();
    }
    QVector<Incident> all() {
        QVector<Incident> out;
        EXPECT_TRUE(store().incidents(IncidentFilter::All, out).ok());
        return out;
    }

    MemoryConnection conn_;
    int opened_ = 0;
};

}  // namespace zelvarin::testing
