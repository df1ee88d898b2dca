// Scans of the isolated lab network by every probe method, as the range scan runs them.
#include "core/scan/arp_raw.h"
#include "core/scan/netbios_probe.h"
#include "core/scan/raw_access.h"
#include "core/scan/scan_walk.h"
#include "lab_hosts.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QProcess>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace zelvarin;

namespace {

struct RowSink : ScanSink {
    std::vector<ScanRow> rows;
    std::function<void(const QString&)> onAddress;
    void currentAddress(const QString& a) override {
        if (onAddress) onAddress(a);
    }
    void progress(int) override {}
    void row(const ScanRow& r) override { rows.push_back(r); }
};

class LabScan : public labhosts::LabSuite {
  protected:
    static std::vector<ScanRow> Scan(ScanMethod method, bool silent, const ProbeOptions& options,
                                     int first = labhosts::kFirst, int last = labhosts::kLast) {
        auto probe = MakeProbe(method, options);
        RowSink sink;
        ScanControl control;
        control.showSilent = silent;
        RunScanWalk({"10.77.0.", first, last, method}, *probe, sink, control);
        return sink.rows;
    }
};

ProbeOptions KernelArp() {
    ProbeOptions o;
    o.arpForceKernel = true;
    return o;
}

// Own frames through the helper, even though this test runs as root.
ProbeOptions HelperArp() {
    ProbeOptions o;
    o.netrawHelper = QStringLiteral(ZELVARIN_NETRAW);
    o.arpForceHelper = true;
    return o;
}

ProbeOptions MissingHelperArp() {
    ProbeOptions o;
    o.netrawHelper = QStringLiteral("/nonexistent/zelvarin-netraw");
    o.arpForceHelper = true;
    return o;
}

// Whether the kernel tried to resolve a lab address itself: its neighbour table then holds
// an entry (failed, for a silent one). Our own frames leave no trace there.
bool KernelAskedFor(const QString& address) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), {"neigh", "show", address, "dev", "labbr"});
    ip.waitForFinished(5000);
    return !ip.readAllStandardOutput().trimmed().isEmpty();
}

// The helpers this thread has started (the lab's hosts are its children too).
std::vector<pid_t> RunningHelpers() {
    std::ifstream f("/proc/thread-self/children");
    std::vector<pid_t> helpers;
    for (pid_t pid; f >> pid;) {
        std::error_code e;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", e);
        if (!e && exe == ZELVARIN_NETRAW) helpers.push_back(pid);
    }
    return helpers;
}

ProbeOptions ShortNetBiosPauses() {
    ProbeOptions o;
    o.netbiosPauseMs = 1;
    return o;
}

}  // namespace

TEST_F(LabScan, EveryMethodWithAndWithoutSilentRows) {
    struct Case {
        const char* what;
        ScanMethod method;
        ProbeOptions options;
        bool kernelAsks;  // ARP: the kernel resolves, rather than our own frames
    };
    const Case cases[] = {
        {"UDP 137", ScanMethod::Udp137, {}, false},
        {"ARP, own frames", ScanMethod::Arp, {}, false},
        {"ARP, own frames through the helper", ScanMethod::Arp, HelperArp(), false},
        {"ARP, kernel neighbour resolution", ScanMethod::Arp, KernelArp(), true},
        {"ARP, no helper: kernel neighbour resolution", ScanMethod::Arp, MissingHelperArp(), true},
        {"NetBIOS adapter status", ScanMethod::NetBios, ShortNetBiosPauses(), false},
    };
    // As root the raw path must really be the one taken.
    ASSERT_TRUE(RawArpAllowed());
    for (const Case& c : cases) {
        for (bool silent : {true, false}) {
            netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
            EXPECT_EQ(Scan(c.method, silent, c.options), labhosts::ExpectedRows(c.method, silent))
                << c.what << (silent ? ", silent rows on" : ", silent rows off");
            if (c.method == ScanMethod::Arp) {
                EXPECT_EQ(KernelAskedFor("10.77.0.9"), c.kernelAsks) << c.what;
            }
        }
    }
}

TEST_F(LabScan, AHelperKilledMidScanHandsOverToTheKernelWithTheSameRows) {
    auto probe = MakeProbe(ScanMethod::Arp, HelperArp());
    RowSink sink;
    ScanControl control;
    std::vector<pid_t> killed;
    sink.onAddress = [&](const QString& a) {
        if (a != "10.77.0.14") return;
        killed = RunningHelpers();
        for (pid_t pid : killed) ::kill(pid, SIGKILL);
    };
    RunScanWalk({"10.77.0.", labhosts::kFirst, labhosts::kLast, ScanMethod::Arp}, *probe, sink,
                control);
    ASSERT_EQ(killed.size(), 1u) << "one helper ran for the scan";
    // Every request of so short a walk is out before the first address is decided, so the
    // answers heard before the kill decide the rest (the hand-over itself: NetrawClient tests).
    EXPECT_EQ(sink.rows, labhosts::ExpectedRows(ScanMethod::Arp, false));
}

TEST_F(LabScan, ArpWalkingDownAndStoppingGivesWhatOneAtATimeGives) {
    for (const ProbeOptions& options : {ProbeOptions{}, HelperArp(), KernelArp()}) {
        auto probe = MakeProbe(ScanMethod::Arp, options);
        RowSink sink;
        ScanControl control;
        control.showSilent = true;
        // Stop pressed while 10.77.0.14 is handled: it is finished, nothing after it.
        sink.onAddress = [&](const QString& a) {
            if (a == "10.77.0.14") control.stopRequest = true;
        };
        const ScanOutcome out =
            RunScanWalk({"10.77.0.", 17, 9, ScanMethod::Arp}, *probe, sink, control);
        std::vector<ScanRow> expected;
        int number = 0;
        for (int octet : {17, 16, 15, 14}) {
            expected.push_back(
                {QString::number(++number), labhosts::Address(octet),
                 QString::fromStdString(netlab::Lab::MacText(netlab::Lab::DefaultMac(octet))), "",
                 ""});
        }
        EXPECT_EQ(sink.rows, expected) << (options.arpForceKernel   ? "kernel"
                                           : options.arpForceHelper ? "helper"
                                                                    : "raw");
        EXPECT_EQ(out.probed, 4);
    }
}

TEST_F(LabScan, AdapterStatusQueryReturnsTheBlockOrACode) {
    const AdapterStatusResult big = QueryAdapterStatus("10.77.0.17", nullptr);
    ASSERT_EQ(big.returnCode, 0);
    // Room for 31 entries; the names that count are the first two anyway.
    EXPECT_EQ(big.status.nameCount, 31);
    EXPECT_EQ(big.status.names.size(), 31);
    EXPECT_EQ(MacText(big.status.mac), "02-77-00-00-00-11");

    // nmbd's own block: the all-zero unit id and its five names.
    const AdapterStatusResult samba = QueryAdapterStatus("10.77.0.20", nullptr);
    ASSERT_EQ(samba.returnCode, 0);
    EXPECT_EQ(MacText(samba.status.mac), "00-00-00-00-00-00");
    ASSERT_GE(samba.status.nameCount, 5);
    EXPECT_EQ(samba.status.names[0].suffix, 0x00);
    EXPECT_FALSE(samba.status.names[0].group);
    EXPECT_EQ(samba.status.names[1].suffix, 0x03);

    EXPECT_NE(QueryAdapterStatus("10.77.0.15", nullptr).returnCode, 0) << "nothing on 137";
    EXPECT_NE(QueryAdapterStatus("10.77.0.99", nullptr).returnCode, 0) << "no host";
}

// The scanning machine's own address, answered by a NetBIOS responder that sends an all-zero
// unit id as Samba does: every method shows the MAC of the interface that holds the address.
TEST_F(LabScan, TheScanningMachinesOwnAddressShowsItsInterfacesMac) {
    ASSERT_EQ(lab_->addHost(netlab::NamedHost(netlab::kScannerOctet, "SELF", "LABWG")), "");
    // The bridge's hardware address, as ip(8) reports it ("link/ether 02:..").
    QProcess ip;
    ip.start(QStringLiteral("ip"), {"-o", "link", "show", "labbr"});
    ASSERT_TRUE(ip.waitForFinished(5000));
    const QString link = QString::fromLatin1(ip.readAllStandardOutput());
    const QString mac =
        link.section(QStringLiteral("link/ether "), 1).left(17).toUpper().replace(u':', u'-');
    ASSERT_EQ(mac.size(), 17) << link.toStdString();
    const struct {
        const char* what;
        ScanMethod method;
        ProbeOptions options;
        bool names;
    } cases[] = {
        {"UDP 137", ScanMethod::Udp137, {}, true},
        {"NetBIOS adapter status", ScanMethod::NetBios, ShortNetBiosPauses(), true},
        {"ARP, own frames", ScanMethod::Arp, {}, false},
        {"ARP, kernel neighbour resolution", ScanMethod::Arp, KernelArp(), false},
    };
    for (const auto& c : cases) {
        const ScanRow row{"1", labhosts::Address(netlab::kScannerOctet), mac,
                          c.names ? QStringLiteral("SELF") : QString(),
                          c.names ? QStringLiteral("LABWG") : QString()};
        EXPECT_EQ(Scan(c.method, true, c.options, netlab::kScannerOctet, netlab::kScannerOctet),
                  std::vector<ScanRow>{row})
            << c.what;
    }
}

// With frames of its own the scan sees a host leave at once and come back at once, and a host
// that drops UDP answers ARP all the same.
TEST_F(LabScan, OwnArpFramesSeeHostsLeaveAndComeBackAtOnce) {
    if (!netlab::HaveNftables()) GTEST_SKIP() << "nftables (nft) is not installed";
    ASSERT_EQ(labhosts::AddComingAndGoingHosts(*lab_), "");
    ASSERT_FALSE(netlab::UdpRefused(labhosts::kDropsUdp, 300)) << "the firewall drops UDP";
    ASSERT_TRUE(netlab::UdpRefused(labhosts::kComesAndGoes, 300));
    const int first = labhosts::kDropsUdp - 1;
    const int last = labhosts::kComesAndGoes + 1;
    EXPECT_EQ(Scan(ScanMethod::Arp, true, {}, first, last), labhosts::ComingAndGoingRows(true));
    ASSERT_TRUE(lab_->setHostOnline(labhosts::kComesAndGoes, false));
    EXPECT_EQ(Scan(ScanMethod::Arp, true, {}, first, last), labhosts::ComingAndGoingRows(false))
        << "gone since the last scan";
    ASSERT_TRUE(lab_->setHostOnline(labhosts::kComesAndGoes, true));
    EXPECT_EQ(Scan(ScanMethod::Arp, true, {}, first, last), labhosts::ComingAndGoingRows(true))
        << "back again";
}

TEST_F(LabScan, EveryMachineClaimingAnAddressIsHeardAndTheLowestMacShown) {
    // .40 answers for itself and .41 for .40 as well; .42's replies name another card than
    // the one they come from.
    static const std::string built = [] {
        netlab::HostSpec twoFaced;
        twoFaced.octet = 42;
        twoFaced.arpDelayMs = 0;
        twoFaced.arpSenderMac = netlab::Mac{0x02, 0x77, 0x00, 0x00, 0x00, 0x99};
        const std::string e = labhosts::AddClaimedAddress(*lab_);
        return e.empty() ? lab_->addHost(twoFaced) : e;
    }();
    ASSERT_EQ(built, "");
    const auto mac = [](int octet) {
        return QString::fromStdString(netlab::Lab::MacText(netlab::Lab::DefaultMac(octet)));
    };
    const std::vector<ScanRow> expected = {
        {"1", labhosts::Address(40), mac(40), "", "", true, {mac(41)}},
        {"2", labhosts::Address(41), mac(41), "", ""},
        {"3", labhosts::Address(42), mac(42), "", "", true, {"02-77-00-00-00-99"}},
    };
    for (const ProbeOptions& options : {ProbeOptions{}, HelperArp()}) {
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
        EXPECT_EQ(Scan(ScanMethod::Arp, true, options, 40, 42), expected)
            << (options.arpForceHelper ? "helper" : "raw");
    }
}
