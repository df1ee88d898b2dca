#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>
#include <utility>

namespace zelvarin {

// Shown instead of a maker for a MAC with the locally administered bit set.
inline const QString kLocallyAdministered = QStringLiteral("本地管理地址(可能为随机MAC)");

// The IEEE registries of MAC prefixes: MA-L (24 bits, oui.csv), MA-M (28 bits, mam.csv) and
// MA-S (36 bits, oui36.csv). The longest registered prefix names the maker.
class MacVendors {
  public:
    MacVendors() = default;
    // Reads the three files from `folder`; a missing or unreadable file adds nothing.
    static MacVendors Load(const QString& folder);

    // Adds the assignments of one registry file (CSV: Registry,Assignment,Organization Name,...).
    // False when the file cannot be read.
    bool addFile(const QString& path);

    // The maker of `mac` (twelve hex digits, with or without "-" or ":" between bytes);
    // kLocallyAdministered for a locally administered address; empty when it is not
    // registered or is no MAC.
    QString vendorOf(const QString& mac) const;

    bool isEmpty() const;
    // Whether `mac` is twelve hex digits, with or without "-" or ":" between bytes.
    static bool IsMac(const QString& mac);

  private:
    // By prefix length 24, 28 and 36 bits: the prefix's value, and where its maker's name
    // lies in names_ (offset, length; UTF-8).
    std::array<QHash<quint64, std::pair<quint32, quint32>>, 3> byLength_;
    QByteArray names_;
};

// The folder holding the registries, as the installed ieee-data package lists it; empty
// when the package is not installed.
QString InstalledVendorFolder();

// The registries of the installed package, read once for the whole process; empty when
// the package is missing.
const MacVendors& SharedMacVendors();
// Starts reading them on the global thread pool, for a command that will name makers once
// the network has answered: the reading then costs no time of its own.
void PreloadMacVendors();

// Said where a maker cannot be found for want of the data.
inline const QString kVendorDataMissing =
    QStringLiteral("找不到网卡厂商数据（/usr/share/ieee-data），请安装 ieee-data 软件包");

}  // namespace zelvarin
