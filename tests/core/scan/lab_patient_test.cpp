// The patient UDP 137 scan on the isolated lab network: slow hosts are found, the rows are
// those of the UDP 137 method with every host answering in time, Stop ends it at once.
#include "core/scan/patient_udp137_probe.h"
#include "core/scan/scan_driver.h"
#include "core/scan/scan_walk.h"
#include "lab_hosts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/wait_for.h"

using namespace zelvarin;

namespace {

// Hosts far away: their ARP reply and their node status reply each come this late.
constexpr int kSlowFirst = 40;
// The slow hosts sit at kSlowFirst..kSlowLast and take their delay from kSlowDelaysMs by octet -
// kSlowFirst, so the array needs one entry per octet: octet 42 gets index 2, which is 180 ms.
constexpr int kSlowLast = 43;
constexpr int kSlowDelaysMs[] = {60, 120, 180, 200};

// Keeps only the rows of a walk, so a test can compare the whole result once RunScanWalk has
// returned.
struct RowSink : ScanSink {
    std::vector<ScanRow> rows;
    void currentAddress(const QString&) override {}
    void progress(int) override {}
    void row(const ScanRow& r) override { rows.push_back(r); }
};

class LabPatient : public labhosts::LabSuite {
  protected:
    // Adds the slow hosts after the base suite's hosts, and adds nothing if that setup skipped or
    // failed. A failed addHost leaves buildError_ set, so every test's SetUp stops on its ASSERT.
    static void SetUpTestSuite() {
        LabSuite::SetUpTestSuite();
        if (!skip_.empty() || !buildError_.empty()) return;
        for (int octet = kSlowFirst; octet <= kSlowLast; ++octet) {
            netlab::HostSpec slow = netlab::NamedHost(octet, "SLOW" + std::to_string(octet), "FAR");
            // The ARP reply and the node status reply get the same delay, so for octet 43 both
            // come 200 ms late.
            slow.replyDelayMs = slow.arpDelayMs = kSlowDelaysMs[octet - kSlowFirst];
            buildError_ = lab_->addHost(slow);
            if (!buildError_.empty()) return;
        }
    }

    // Runs one walk of 10.77.0.first..last with the UDP 137 probe in patient mode and returns what
    // the sink collected. silent decides whether addresses that never answer still get a row.
    static std::vector<ScanRow> Scan(int first, int last, bool silent) {
        ProbeOptions options;
        options.patientUdp137 = true;
        auto probe = MakeProbe(ScanMethod::Udp137, options);
        RowSink sink;
        ScanControl control;
        control.showSilent = silent;
        RunScanWalk({"10.77.0.", first, last, ScanMethod::Udp137}, *probe, sink, control);
        return sink.rows;
    }
};

// What UDP 137 gives when every host answers in time: the late host 14 too, but still not
// the host whose unit id lies past the 500 bytes a reply is read to.
std::vector<ScanRow> PatientRows(bool silent) {
    // Built from the adapter-status rows, which already include the late host 14. Host 17 and
    // silent rows get no number and come back as silent rows only when silent is on, so with
    // silent off hosts 10 to 14 are numbered 1 to 5 and host 20 is 6.
    std::vector<ScanRow> rows;
    int number = 0;
    for (const ScanRow& r : labhosts::ExpectedRows(ScanMethod::NetBios, silent)) {
        const bool answered = !r.isSilent() && r.ip != labhosts::Address(17);
        if (answered)
            rows.push_back({QString::number(++number), r.ip, r.mac, r.computerName, r.workgroup});
        else if (silent)
            rows.push_back(SilentRow(r.ip));
    }
    return rows;
}

}  // namespace

TEST_F(LabPatient, RowsAreThoseOfUdp137WithEveryHostInTime) {
    for (bool silent : {true, false})
        EXPECT_EQ(Scan(labhosts::kFirst, labhosts::kLast, silent), PatientRows(silent))
            << (silent ? "silent rows on" : "silent rows off");
}

TEST_F(LabPatient, FarHostsAreFoundOnFirstContact) {
    netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});  // cold: every ARP is asked anew
    // No host sits at 39 or 44, so the six rows are a silent row, the four slow hosts numbered 1
    // to 4, and a silent row.
    const std::vector<ScanRow> rows = Scan(kSlowFirst - 1, kSlowLast + 1, true);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows.front().isSilent());
    EXPECT_TRUE(rows.back().isSilent());
    for (int octet = kSlowFirst; octet <= kSlowLast; ++octet) {
        // Octet 40 is at rows[1] with number "1", and octet 43 is at rows[4] with number "4".
        const ScanRow& r = rows[std::size_t(octet - kSlowFirst + 1)];
        EXPECT_EQ(r.number, QString::number(octet - kSlowFirst + 1));
        EXPECT_EQ(r.mac,
                  QString::fromStdString(netlab::Lab::MacText(netlab::Lab::DefaultMac(octet))));
        EXPECT_EQ(r.computerName, QStringLiteral("SLOW%1").arg(octet));
        EXPECT_EQ(r.workgroup, "FAR");
    }
}

TEST_F(LabPatient, StopEndsTheScanAtOnce) {
    ScanDriver driver;
    ProbeOptions options;
    options.patientUdp137 = true;
    driver.setProbeOptions(options);
    bool ended = false;
    int probed = -1;
    QObject::connect(&driver, &ScanDriver::finished, [&](int n) {
        ended = true;
        probed = n;
    });
    // Stop while the first address waits for an answer that will not come.
    QObject::connect(&driver, &ScanDriver::currentAddress, [&] {
        // The stopRequested check keeps later address reports from toggling the stop again.
        if (!driver.stopRequested()) driver.toggleStop();
    });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(driver.start({"10.77.0.", 100, 254, ScanMethod::Udp137}));  // nobody there
    ASSERT_TRUE(zelvarin::testing::WaitFor([&] { return ended; }, 5000));
    // One probed address and a time below arpWindow, the wait an unanswered ARP is given, show
    // that the stop cut that wait short.
    EXPECT_EQ(probed, 1);
    // Well before that address could be given up.
    EXPECT_LT(clock.elapsed(), PatientTiming{}.arpWindow.count());
}

TEST(PatientReplies, OnlyAskedAddressesFromPort137Count) {
    // Two asked addresses map to the indexes 0 and 1. A reply yields that index only when it comes
    // from one of them on port 137; otherwise the result is -1.
    const QHash<quint32, int> asked = {{0x0A4D000A, 0}, {0x0B4D000A, 1}};
    EXPECT_EQ(PatientReplyTarget(asked, 0x0A4D000A, 137), 0);
    EXPECT_EQ(PatientReplyTarget(asked, 0x0B4D000A, 137), 1);
    EXPECT_EQ(PatientReplyTarget(asked, 0x0C4D000A, 137), -1);  // a host nobody asked
    EXPECT_EQ(PatientReplyTarget(asked, 0x0A4D000A, 138), -1);  // another service
}

TEST(PatientNeighbours, TheTableSaysWhichAddressesAreResolved) {
    const QByteArray table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "10.77.0.5        0x1         0x2         02:77:00:00:00:05     *        labbr\n"
        "10.77.0.6        0x1         0x0         00:00:00:00:00:00     *        labbr\n"
        "10.77.0.7        0x1         0x6         02:77:00:00:00:07     *        labbr\n"
        "10.77.0.8        0x1         0x0         00:00:00:00:00:00     *        eth1\n"
        "10.77.0.8        0x1         0x2         02:77:00:00:00:08     *        labbr\n"
        "not-an-address   0x1         0x2         02:77:00:00:00:09     *        labbr\n"
        "10.77.0.10       0x1\n";
    const QHash<quint32, NeighbourState> parsed = ParseNeighbourTable(table);
    // Each key has the octet in its top byte above 0x004D0A, so ip(5) is 0x05004D0A.
    const auto ip = [](int octet) { return quint32(0x004D0A) | quint32(octet) << 24; };
    EXPECT_EQ(parsed.size(), 4);
    EXPECT_EQ(parsed.value(ip(5)), NeighbourState::Resolved);
    EXPECT_EQ(parsed.value(ip(6)), NeighbourState::Resolving);  // its ARP unanswered so far
    EXPECT_EQ(parsed.value(ip(7)), NeighbourState::Resolved);   // a permanent entry
    EXPECT_EQ(parsed.value(ip(8)), NeighbourState::Resolved);   // known on one interface
    EXPECT_TRUE(ParseNeighbourTable("").isEmpty());
}

TEST(PatientNeighbours, EachAddressIsGivenUpByItsOwnClock) {
    const PatientTiming timing;
    const PatientClock::time_point sent{std::chrono::seconds(100)};
    const auto deadline = sent + std::chrono::seconds(5);
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        std::optional<PatientClock::time_point> resolvedAt;
        bool onLink;
        PatientClock::time_point expected;
    };
    // An unresolved on-link address is given up arpWindow after sending. A resolved one is given
    // up replyWindow after the later of the send and its resolution: +180 ms gives 180 ms plus
    // replyWindow, while -50 ms counts from the send. An off-link address waits for the deadline.
    const Case cases[] = {
        {"ARP unanswered on the local network", std::nullopt, true, sent + timing.arpWindow},
        {"resolved late: its reply time starts then", sent + milliseconds(180), true,
         sent + milliseconds(180) + timing.replyWindow},
        {"known before it was asked", sent - milliseconds(50), true, sent + timing.replyWindow},
        {"never listed: beyond a router", std::nullopt, false, deadline},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatientGiveUpAt(timing, sent, c.resolvedAt, c.onLink, deadline), c.expected)
            << c.what;
}
