#include "core/vendors/mac_vendors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cctype>

namespace zelvarin {

namespace {

constexpr std::array<int, 3> kDigits = {6, 7, 9};  // hex digits of a 24, 28, 36-bit prefix
const char* const kFiles[] = {"oui.csv", "mam.csv", "oui36.csv"};

// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
QStringList CsvFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Twelve upper-case hex digits, or empty when `mac` is no MAC address.
QString MacHex(const QString& mac) {
    QString hex;
    for (const QChar c : mac) {
        if (c == u'-' || c == u':') continue;
        if (!std::isxdigit(c.toLatin1()) || c.unicode() > 0x7F) return {};
        hex += c.toUpper();
    }
    return hex.size() == 12 ? hex : QString();
}

}  // namespace

MacVendors MacVendors::Load(const QString& folder) {
    MacVendors vendors;
    for (const char* name : kFiles) vendors.addFile(folder + u'/' + QLatin1String(name));
    return vendors;
}

bool MacVendors::addFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList f = CsvFields(line);
        if (f.size() < 3) continue;
        const QString prefix = f.at(1).trimmed().toUpper();
        for (std::size_t k = 0; k < kDigits.size(); ++k) {
            if (prefix.size() != kDigits[k]) continue;
            if (MacHex(prefix + QString(12 - prefix.size(), u'0')).isEmpty()) break;
            byLength_[k].insert(prefix, f.at(2).trimmed());
        }
    }
    return true;
}

QString MacVendors::vendorOf(const QString& mac) const {
    const QString hex = MacHex(mac);
    if (hex.isEmpty()) return {};
    if (QStringView(hex).left(2).toUInt(nullptr, 16) & 0x02) return kLocallyAdministered;
    for (std::size_t k = kDigits.size(); k-- > 0;) {
        const auto it = byLength_[k].constFind(hex.left(kDigits[k]));
        if (it != byLength_[k].constEnd()) return *it;
    }
    return {};
}

bool MacVendors::IsMac(const QString& mac) {
    return !MacHex(mac).isEmpty();
}

bool MacVendors::isEmpty() const {
    for (const auto& table : byLength_)
        if (!table.isEmpty()) return false;
    return true;
}

QString InstalledVendorFolder() {
    // The package's own file list says where its registries lie.
    QFile list(QStringLiteral("/var/lib/dpkg/info/ieee-data.list"));
    if (!list.open(QIODevice::ReadOnly)) return {};
    while (!list.atEnd()) {
        const QString path = QString::fromUtf8(list.readLine()).trimmed();
        if (path.endsWith(QLatin1String("/oui.csv")) && QFileInfo(path).isFile())
            return QFileInfo(path).absolutePath();
    }
    return {};
}

const MacVendors& SharedMacVendors() {
    static const MacVendors vendors = [] {
        const QString folder = InstalledVendorFolder();
        return folder.isEmpty() ? MacVendors() : MacVendors::Load(folder);
    }();
    return vendors;
}

}  // namespace zelvarin
