/*
 * Tests RunScanWalk, which takes one address range, probes each address through a ScanProbe and
 * reports to a ScanSink while reading ScanControl between addresses. TableProbe answers from a
 * map, records begin and probe calls, and runs onProbe during a probe so a test can change control
 * flags mid-walk. Recorder turns each sink call into a text entry, so the tests compare the exact
 * order of address, progress and row events.
 */
#include "core/scan/scan_walk.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <functional>
#include <map>

using namespace zelvarin;

namespace {

// Answers from a table; records the order of the calls it sees.
class TableProbe : public ScanProbe {
  public:
    TableProbe(ScanMethod m, std::map<QString, ProbeAnswer> answers)
        : method_(m), answers_(std::move(answers)) {}
    ScanMethod method() const override { return method_; }
    // Records the full list of addresses handed over before probing; startOk = false makes the
    // walk refuse to start.
    bool begin(const QStringList& walk) override {
        begun = walk;
        return startOk;
    }
    ProbeAnswer probe(const QString& address) override {
        probed.append(address);
        // The hook runs inside the probe, before the answer returns, which shows when the walk
        // reads the control flags.
        if (onProbe) onProbe(address);
        auto it = answers_.find(address);
        // An address absent from the table gets a default ProbeAnswer, which the walk treats as
        // silent.
        return it == answers_.end() ? ProbeAnswer{} : it->second;
    }
    QStringList begun;
    QStringList probed;
    bool startOk = true;
    std::function<void(const QString&)> onProbe;

  private:
    ScanMethod method_;
    std::map<QString, ProbeAnswer> answers_;
};

struct Recorder : ScanSink {
    QStringList events;
    std::vector<ScanRow> rows;
    void currentAddress(const QString& a) override { events << "addr " + a; }
    void progress(int p) override { events << "pct " + QString::number(p); }
    void row(const ScanRow& r) override {
        events << "row " + r.ip;
        rows.push_back(r);
    }
};

// Builds an answering ProbeAnswer with a MAC, a name and a workgroup.
ProbeAnswer Nb(const char* mac, const char* name, const char* wg) {
    return {true, mac, name, wg};
}

}  // namespace

TEST(ScanWalk, UdpRowsNumberingAndSilentRows) {
    const std::map<QString, ProbeAnswer> answers = {
        {"10.0.0.2", Nb("00-0A-E4-20-53-57", "WS02", "WG")},
        {"10.0.0.4", Nb("00-0A-E4-20-53-58", "WS04", "")},
    };
    // Only answering rows get numbers, counted 1, 2 among answers; silent rows come from SilentRow
    // and appear only when showSilent is set. For 1..5 the first progress is 19, since (1 − 4/5) ×
    // 100 truncates to 19.
    for (bool silent : {false, true}) {
        TableProbe probe(ScanMethod::Udp137, answers);
        Recorder sink;
        ScanControl control;
        control.showSilent = silent;
        const ScanOutcome out =
            RunScanWalk({"10.0.0.", 1, 5, ScanMethod::Udp137}, probe, sink, control);
        std::vector<ScanRow> expected;
        if (silent) expected.push_back(SilentRow("10.0.0.1"));
        expected.push_back({"1", "10.0.0.2", "00-0A-E4-20-53-57", "WS02", "WG"});
        if (silent) expected.push_back(SilentRow("10.0.0.3"));
        expected.push_back({"2", "10.0.0.4", "00-0A-E4-20-53-58", "WS04", ""});
        if (silent) expected.push_back(SilentRow("10.0.0.5"));
        EXPECT_EQ(sink.rows, expected) << "silent " << silent;
        EXPECT_EQ(out.summary, QStringLiteral("扫描结束！\r\n共扫描5个IP，有响应IP数2个"));
        // NetBIOS methods show the address and progress before probing.
        EXPECT_EQ(sink.events.mid(0, 3), (QStringList{"addr 10.0.0.1", "pct 19",
                                                      silent ? "row 10.0.0.1" : "addr 10.0.0.2"}));
    }
}

// For ARP the row comes before its address and progress events, and the twelve raw MAC digits
// become dash-separated pairs. With two addresses, progress at the first is 50.
TEST(ScanWalk, ArpCutsDigitsAndShowsAddressAfterTheProbe) {
    TableProbe probe(ScanMethod::Arp, {{"10.0.0.7", {true, "000AE4205357", "", ""}}});
    Recorder sink;
    ScanControl control;
    control.showSilent = true;
    RunScanWalk({"10.0.0.", 7, 8, ScanMethod::Arp}, probe, sink, control);
    EXPECT_EQ(sink.events, (QStringList{"row 10.0.0.7", "addr 10.0.0.7", "pct 50", "row 10.0.0.8",
                                        "addr 10.0.0.8", "pct 100"}));
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[0], (ScanRow{"1", "10.0.0.7", "00-0A-E4-20-53-57", "", ""}));
    EXPECT_EQ(sink.rows[1], SilentRow("10.0.0.8"));
}

TEST(ScanWalk, WalksDownAndSingleAddress) {
    TableProbe down(ScanMethod::Udp137, {});
    Recorder sink;
    ScanControl control;
    // Walking down keeps the prefix as typed, begin receives the same list in probe order, and
    // 10..5 starts at 16 percent.
    ScanOutcome out = RunScanWalk({"192.168.000.", 10, 5, ScanMethod::Udp137}, down, sink, control);
    EXPECT_EQ(down.probed, (QStringList{"192.168.000.10", "192.168.000.9", "192.168.000.8",
                                        "192.168.000.7", "192.168.000.6", "192.168.000.5"}));
    EXPECT_EQ(down.begun, down.probed);
    EXPECT_EQ(out.probed, 6);
    EXPECT_EQ(sink.events.first(), "addr 192.168.000.10");
    EXPECT_EQ(sink.events.at(1), "pct 16");
    EXPECT_EQ(sink.events.last(), "pct 100");

    TableProbe one(ScanMethod::Udp137, {});
    out = RunScanWalk({"1.2.3.", 9, 9, ScanMethod::Udp137}, one, sink, control);
    EXPECT_EQ(one.probed, QStringList{"1.2.3.9"});
    EXPECT_EQ(out.summary, QStringLiteral("扫描结束！\r\n共扫描1个IP，有响应IP数0个"));
}

TEST(ScanWalk, FullRangeFirstAndLastProgress) {
    TableProbe probe(ScanMethod::Udp137, {});
    Recorder sink;
    ScanControl control;
    const ScanOutcome out =
        RunScanWalk({"10.0.0.", 1, 255, ScanMethod::Udp137}, probe, sink, control);
    // At address 1 of 255 the progress is (1 − 254/255) × 100, which truncates to 0.
    EXPECT_EQ(sink.events.at(1), "pct 0");
    EXPECT_EQ(sink.events.last(), "pct 100");
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_EQ(out.summary, QStringLiteral("扫描结束！\r\n共扫描255个IP，有响应IP数0个"));
}

TEST(ScanWalk, StopAfterTheKthAddressAndDoubleClickCancels) {
    // Toggling stopRequest during the k-th probe ends the walk after that address, so both the
    // count and the summary report k, whether k is 1 or 20.
    for (int k : {1, 20}) {
        TableProbe probe(ScanMethod::Udp137, {});
        ScanControl control;
        int seen = 0;
        probe.onProbe = [&](const QString&) {
            if (++seen == k) control.stopRequest = !control.stopRequest;
        };
        Recorder sink;
        const ScanOutcome out =
            RunScanWalk({"10.0.0.", 1, 255, ScanMethod::Udp137}, probe, sink, control);
        EXPECT_EQ(probe.probed.size(), k);
        EXPECT_EQ(out.probed, k);
        EXPECT_EQ(out.summary, QStringLiteral("扫描结束！\r\n共扫描%1个IP，有响应IP数0个").arg(k));
    }
    // Going down, a stop counts what was probed too.
    TableProbe down(ScanMethod::Udp137, {});
    ScanControl control;
    down.onProbe = [&](const QString& a) {
        if (a == "10.0.0.8") control.stopRequest = true;
    };
    Recorder sink;
    // Going down from 10, a stop during 8 leaves 10, 9 and 8 probed: 3.
    EXPECT_EQ(RunScanWalk({"10.0.0.", 10, 1, ScanMethod::Udp137}, down, sink, control).probed, 3);

    TableProbe twice(ScanMethod::Udp137, {});
    ScanControl c2;
    twice.onProbe = [&](const QString& a) {
        if (a == "10.0.0.3") {
            c2.stopRequest = !c2.stopRequest;
            c2.stopRequest = !c2.stopRequest;
        }
    };
    // Two toggles within one probe leave stopRequest cleared, so all 9 addresses are probed.
    EXPECT_EQ(RunScanWalk({"10.0.0.", 1, 9, ScanMethod::Udp137}, twice, sink, c2).probed, 9);
}

TEST(ScanWalk, UdpThatCannotStartProbesNothing) {
    TableProbe probe(ScanMethod::Udp137, {});
    probe.startOk = false;
    Recorder sink;
    ScanControl control;
    control.showSilent = true;
    // When begin fails, the walk reports started = false, leaves the summary empty and sends no
    // sink events, even with showSilent set.
    const ScanOutcome out =
        RunScanWalk({"10.0.0.", 1, 5, ScanMethod::Udp137}, probe, sink, control);
    EXPECT_FALSE(out.started);
    EXPECT_TRUE(out.summary.isEmpty());
    EXPECT_TRUE(probe.probed.isEmpty());
    EXPECT_TRUE(sink.events.isEmpty());
}

// "显示无响应IP" is read for every address: ticked or cleared while an address is probed, it
// counts from that address on.
TEST(ScanWalk, ShowSilentIsReadForEveryAddress) {
    for (ScanMethod method : {ScanMethod::Udp137, ScanMethod::NetBios, ScanMethod::Arp}) {
        TableProbe probe(method, {});
        ScanControl control;
        probe.onProbe = [&](const QString& a) {
            if (a == "10.0.0.3") control.showSilent = true;
            if (a == "10.0.0.5") control.showSilent = false;
        };
        Recorder sink;
        RunScanWalk({"10.0.0.", 1, 6, method}, probe, sink, control);
        QStringList silentRows;
        for (const ScanRow& r : sink.rows)
            if (r.isSilent()) silentRows << r.ip;
        // Set during the probe of .3 and cleared during .5, the flag shows .3 and .4 only; this
        // holds for all three methods.
        EXPECT_EQ(silentRows, (QStringList{"10.0.0.3", "10.0.0.4"})) << int(method);
    }
}
