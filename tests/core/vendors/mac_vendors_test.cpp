/*
 * Checks MAC-to-vendor lookup. MacVendors::Load reads the MA-L, MA-M and MA-S CSV files from one
 * folder. vendorOf takes the maker of the longest registered prefix, and reports the locally
 * administered bit ahead of any registry match. Anything that is not a full registered MAC gets an
 * empty answer. The second test covers a folder with no files and the shared table read from the
 * installed data.
 */
#include "core/vendors/mac_vendors.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zelvarin;

namespace {

// A failed open ends only this helper, because ASSERT_TRUE returns from the void function it sits
// in; the calling test carries on and its lookups fail instead.
void Write(const QString& path, const char* text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

TEST(MacVendors, LongestRegisteredPrefixNamesTheMaker) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The IEEE's own block 70B3D5 is MA-L, carved into MA-S blocks; 0055DA holds MA-M blocks.
    Write(dir.filePath("oui.csv"),
          "Registry,Assignment,Organization Name,Organization Address\n"
          "MA-L,000AE4,\"Wistron Corp.\",\"Taipei, TW\"\n"
          "MA-L,70B3D5,IEEE Registration Authority,445 Hoes Lane\n"
          "MA-L,0055DA,IEEE Registration Authority,445 Hoes Lane\r\n"
          "MA-L,08ZZZZ,Broken Line,\n");
    // MA-M assignments have seven hex digits, so 00-55-DA-1F matches 0055DA1, while 00-55-DA-20
    // falls back to the MA-L 0055DA.
    Write(dir.filePath("mam.csv"),
          "Registry,Assignment,Organization Name,Organization Address\n"
          "MA-M,0055DA1,\"Maker \"\"M\"\", Ltd\",Somewhere\n");
    // MA-S assignments have nine hex digits, so 70-B3-D5-F2-C0 matches 70B3D5F2C, while
    // 70-B3-D5-F2-D0 gets the enclosing MA-L 70B3D5.
    Write(dir.filePath("oui36.csv"),
          "Registry,Assignment,Organization Name,Organization Address\n"
          "MA-S,70B3D5F2C,Small Maker,\n");
    const MacVendors vendors = MacVendors::Load(dir.path());
    struct Case {
        const char* mac;
        QString vendor;
        const char* what;
    };
    const Case cases[] = {
        {"00-0A-E4-20-53-57", "Wistron Corp.", "MA-L, quoted name"},
        {"00:0a:e4:20:53:57", "Wistron Corp.", "colons, lower case"},
        {"000AE4205357", "Wistron Corp.", "bare digits"},
        {"00-55-DA-1F-00-01", "Maker \"M\", Ltd", "MA-M inside an MA-L block"},
        {"00-55-DA-20-00-01", "IEEE Registration Authority", "outside the MA-M block"},
        {"70-B3-D5-F2-C0-01", "Small Maker", "MA-S inside an MA-L block"},
        {"70-B3-D5-F2-D0-01", "IEEE Registration Authority", "next to the MA-S block"},
        {"02-77-00-00-00-0A", kLocallyAdministered, "locally administered"},
        {"0E-0A-E4-20-53-57", kLocallyAdministered, "locally administered, registered rest"},
        {"00-11-22-33-44-55", "", "not registered"},
        {"", "", "no MAC"},
        {"IP地址", "", "not a MAC"},
        {"00-0A-E4-20-53", "", "too short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vendors.vendorOf(QString::fromUtf8(c.mac)), c.vendor) << c.what;
}

TEST(MacVendors, MissingFilesAndTheInstalledPackage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const MacVendors none = MacVendors::Load(dir.filePath("nowhere"));
    EXPECT_TRUE(none.isEmpty());
    // Without data only the locally administered bit can be told.
    EXPECT_EQ(none.vendorOf("00-0A-E4-20-53-57"), QString());
    // 0xDA has the 0x02 bit of the first octet set, which needs no registry file to tell.
    EXPECT_EQ(none.vendorOf("DA-A1-19-00-00-01"), kLocallyAdministered);

    if (InstalledVendorFolder().isEmpty()) GTEST_SKIP() << "ieee-data is not installed";
    const MacVendors& installed = SharedMacVendors();
    EXPECT_FALSE(installed.isEmpty());
    EXPECT_TRUE(installed.vendorOf("00-0C-29-12-34-56").startsWith("VMware")) << "MA-L";
    EXPECT_EQ(&installed, &SharedMacVendors()) << "read once";
}
