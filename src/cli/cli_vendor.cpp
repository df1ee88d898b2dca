/*
 * Runs the vendor command: every MAC argument is validated first, then the shared registry is
 * checked for entries, and only then is one tab-separated line per MAC printed with its maker. A
 * bad argument gives exit 2 and an empty registry gives 1, each before anything is written to out.
 */
#include "cli/cli_vendor.h"

#include "cli/command_line.h"
#include "core/vendors/mac_vendors.h"

namespace zelvarin {

int RunCliVendor(const QStringList& args, std::FILE* out, std::FILE* err) {
    CommandLine cl(QStringLiteral("vendor MAC..."),
                   QStringLiteral("The maker behind each MAC (00-0A-E4-20-53-57, 00:0a:e4:20:53:57 "
                                  "or 000AE4205357),\nfrom the IEEE registries of the ieee-data "
                                  "package: one line per MAC, the MAC and\nits maker separated "
                                  "by a tab, the maker empty when the prefix is not registered.\n"
                                  "Exit 0; 1 without the registries; 2 on errors."));
    if (auto code = cl.parse(args, -1, out, err)) return *code;
    const QStringList macs = cl.positional();
    if (macs.isEmpty()) return cl.usageError(err, QStringLiteral("give at least one MAC"));
    const MacVendors& vendors = SharedMacVendors();
    for (const QString& mac : macs)
        if (!MacVendors::IsMac(mac))
            return cl.usageError(err, QStringLiteral("not a MAC address: ") + mac);
    // Checked after the arguments, so a usage error exits 2 even when the registries are missing.
    if (vendors.isEmpty()) {
        PrintLine(err, kVendorDataMissing);
        return 1;
    }
    for (const QString& mac : macs) PrintLine(out, mac + u'\t' + vendors.vendorOf(mac));
    return 0;
}

}  // namespace zelvarin
