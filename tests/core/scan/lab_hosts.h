#pragma once

// The hosts every lab scan test meets on 10.77.0.9 – 10.77.0.21, and what each probe
// method must make of them.

#include <gtest/gtest.h>
#include "netlab/netlab.h"

#include <memory>
#include "core/scan/scan_types.h"

#include <string>
#include <vector>

#include <ostream>

namespace zelvarin {
// Readable rows in failure messages.
inline void PrintTo(const ScanRow& r, std::ostream* os) {
    *os << '[' << r.number.toStdString() << ' ' << r.ip.toStdString() << ' ' << r.mac.toStdString()
        << ' ' << r.computerName.toStdString() << ' ' << r.workgroup.toStdString() << "]\n";
}
}  // namespace zelvarin

namespace zelvarin::labhosts {

inline constexpr int kFirst = 9;
inline constexpr int kLast = 21;

struct Expected {
    int octet;
    const char* what;
    bool udp137;   // found by UDP 137 (5 ms)
    bool netbios;  // found by the adapter-status query
    bool arp;      // found by ARP
    const char* computerName;
    const char* workgroup;
};

// GBK: 张三 and 工作组.
inline const std::string kZhangSan = "\xd5\xc5\xc8\xfd";
inline const std::string kWorkgroupGbk = "\xb9\xa4\xd7\xf7\xd7\xe9";

inline std::vector<netlab::HostSpec> All() {
    using netlab::NetBiosName;
    std::vector<netlab::HostSpec> hostSpecs;
    auto add = [&](int octet) -> netlab::HostSpec& {
        hostSpecs.push_back({});
        hostSpecs.back().octet = octet;
        return hostSpecs.back();
    };
    add(10).names = {{"WS10", 0x00, false}, {"WORKGROUP", 0x00, true}, {"WS10", 0x20, false}};
    add(11).names = {{"WG11", 0x00, true}, {"WS11", 0x00, false}};
    netlab::HostSpec& zero = add(12);
    zero.names = {{"PC12", 0x00, false}, {"WG", 0x00, true}};
    zero.unitId = netlab::Mac{};
    add(13).names = {{kZhangSan, 0x00, false}, {kWorkgroupGbk, 0x00, true}};
    netlab::HostSpec& late = add(14);
    late.names = {{"WS14", 0x00, false}, {"WG", 0x00, true}};
    late.replyDelayMs = 30;
    add(15);  // kernel answers ARP, nothing listens on 137
    add(16).arpDelayMs = 200;
    netlab::HostSpec& big = add(17);
    big.names = {{"BIG", 0x00, false}, {"WG", 0x00, true}};
    for (int i = 0; i < 38; ++i) big.names.push_back({"SVC" + std::to_string(i), 0x20, false});
    netlab::HostSpec& samba = add(20);
    samba.nmbdName = "LABNMBD";
    samba.nmbdWorkgroup = "LABWG";
    return hostSpecs;
}

inline const std::vector<Expected>& Table() {
    static const std::vector<Expected> table = {
        {10, "computer name, workgroup, server name", true, true, true, "WS10", "WORKGROUP"},
        {11, "workgroup listed before the computer name", true, true, true, "WS11", "WG11"},
        {12, "all-zero unit id: MAC from the neighbour table", true, true, true, "PC12", "WG"},
        {13, "code page 936 names", true, true, true, "张三", "工作组"},
        {14, "NBSTAT answered after 30 ms", false, true, true, "WS14", "WG"},
        {15, "no NetBIOS, kernel answers ARP", false, false, true, "", ""},
        {16, "ARP answered only after 200 ms", false, false, true, "", ""},
        {17, "40 names: the unit id lies past 500 bytes", false, true, true, "BIG", "WG"},
        // nmbd lists NAME<00>, NAME<03>, NAME<20>, WG<00>, WG<1e>: both rules read only
        // the first two names, two unique ones, so the workgroup stays empty.
        {20, "Samba nmbd", true, true, true, "LABNMBD", ""},
    };
    return table;
}

inline QString Address(int octet) {
    return QStringLiteral("10.77.0.%1").arg(octet);
}

// The rows a scan of kFirst..kLast must give.
inline std::vector<ScanRow> ExpectedRows(ScanMethod method, bool showSilent, int first = kFirst,
                                         int last = kLast) {
    std::vector<ScanRow> rows;
    int number = 0;
    for (int octet = first; octet <= last; ++octet) {
        const Expected* e = nullptr;
        for (const Expected& x : Table())
            if (x.octet == octet) e = &x;
        const bool found = e && (method == ScanMethod::Udp137    ? e->udp137
                                 : method == ScanMethod::NetBios ? e->netbios
                                                                 : e->arp);
        if (found) {
            const QString mac =
                QString::fromStdString(netlab::Lab::MacText(netlab::Lab::DefaultMac(octet)));
            const bool names = method != ScanMethod::Arp;
            rows.push_back({QString::number(++number), Address(octet), mac,
                            names ? QString::fromUtf8(e->computerName) : QString(),
                            names ? QString::fromUtf8(e->workgroup) : QString()});
        } else if (showSilent) {
            rows.push_back(SilentRow(Address(octet)));
        }
    }
    return rows;
}

// Two more hosts for the tests of hosts that come and go: one whose firewall drops incoming
// UDP (it answers ARP only) and one that is taken off the segment and put back.
inline constexpr int kDropsUdp = 30;
inline constexpr int kComesAndGoes = 31;
inline std::string AddComingAndGoingHosts(netlab::Lab& lab) {
    netlab::HostSpec dropper;
    dropper.octet = kDropsUdp;
    dropper.dropsUdp = true;
    netlab::HostSpec plain;
    plain.octet = kComesAndGoes;
    std::string e = lab.addHost(dropper);
    return e.empty() ? lab.addHost(plain) : e;
}

// Two machines answering ARP for one address: kClaimed's owner, and kClaimant, which answers
// for itself and for kClaimed too.
inline constexpr int kClaimed = 40;
inline constexpr int kClaimant = 41;
inline std::string AddClaimedAddress(netlab::Lab& lab) {
    netlab::HostSpec owner;
    owner.octet = kClaimed;
    netlab::HostSpec claimant;
    claimant.octet = kClaimant;
    claimant.claimsOctet = kClaimed;
    std::string e = lab.addHost(owner);
    return e.empty() ? lab.addHost(claimant) : e;
}

// The ARP rows of a scan of kDropsUdp - 1 .. kComesAndGoes + 1 with silent rows on.
inline std::vector<ScanRow> ComingAndGoingRows(bool comesAndGoesOnline) {
    const auto answering = [](int number, int octet) {
        return ScanRow{QString::number(number), Address(octet),
                       QString::fromStdString(netlab::Lab::MacText(netlab::Lab::DefaultMac(octet))),
                       QString(), QString()};
    };
    const auto silent = [](int octet) { return SilentRow(Address(octet)); };
    std::vector<ScanRow> rows = {silent(kDropsUdp - 1), answering(1, kDropsUdp)};
    rows.push_back(comesAndGoesOnline ? answering(2, kComesAndGoes) : silent(kComesAndGoes));
    rows.push_back(silent(kComesAndGoes + 1));
    return rows;
}

// The lab every scan test shares: built once per test program, with the kernel's
// neighbour table flushed before each test so each scan starts from what it learns itself.
class LabSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        skip_ = netlab::EnterLabNamespace();
        if (!skip_.empty()) return;
        lab_ = std::make_unique<netlab::Lab>();
        for (const netlab::HostSpec& wanted : All()) {
            buildError_ = lab_->addHost(wanted);
            if (!buildError_.empty()) return;
        }
    }
    static void TearDownTestSuite() { lab_.reset(); }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << "lab network unavailable: " << skip_;
        ASSERT_EQ(buildError_, "");
        netlab::Run({"ip", "neigh", "flush", "dev", "labbr"});
    }

    static inline std::string skip_;
    static inline std::string buildError_;
    static inline std::unique_ptr<netlab::Lab> lab_;
};

}  // namespace zelvarin::labhosts
