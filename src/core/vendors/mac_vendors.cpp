#include "core/vendors/mac_vendors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThreadPool>

#include <cctype>
#include <optional>

namespace zelvarin {

namespace {

constexpr std::array<int, 3> kDigits = {6, 7, 9};  // hex digits of a 24, 28, 36-bit prefix
const char* const kFiles[] = {"oui.csv", "mam.csv", "oui36.csv"};

// The first three fields of one CSV line, as bytes; quoted fields may hold commas and doubled
// quotes. Bytes, not text, copied a run at a time into buffers that keep their room: the
// registries hold some 45,000 lines and are read at start.
int CsvFields(QByteArrayView line, std::array<QByteArray, 3>& fields) {
    int n = 0;
    QByteArray* field = &fields[0];
    field->truncate(0);
    bool quoted = false;
    qsizetype i = 0;
    while (i < line.size()) {
        // The run up to the next character that means something here.
        qsizetype end = i;
        while (end < line.size() && line[end] != '"' && (quoted || line[end] != ',')) ++end;
        field->append(line.sliced(i, end - i));
        if (end == line.size()) break;
        i = end + 1;
        if (line[end] == ',') {
            if (++n == int(fields.size())) return n;
            field = &fields[n];
            field->truncate(0);
        } else if (!quoted) {
            quoted = true;
        } else if (i < line.size() && line[i] == '"') {
            field->append('"');  // a doubled quote inside a quoted field
            ++i;
        } else {
            quoted = false;
        }
    }
    return n + 1;
}

// The value of a prefix of hex digits; nullopt when it holds anything else.
std::optional<quint64> HexValue(QByteArrayView digits) {
    quint64 value = 0;
    for (const char c : digits) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (d < 0) return std::nullopt;
        value = value << 4 | quint64(d);
    }
    return value;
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
    const QByteArray all = file.readAll();
    std::array<QByteArray, 3> f;
    for (qsizetype at = 0; at < all.size();) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0) end = all.size();
        const QByteArrayView line = QByteArrayView(all).sliced(at, end - at).trimmed();
        at = end + 1;
        if (CsvFields(line, f) < 3) continue;
        const QByteArrayView prefix = QByteArrayView(f[1]).trimmed();
        for (std::size_t k = 0; k < kDigits.size(); ++k) {
            if (prefix.size() != kDigits[k]) continue;
            if (const auto value = HexValue(prefix)) {
                // Names are kept as the file's bytes and made text when one is looked up.
                const QByteArrayView maker = QByteArrayView(f[2]).trimmed();
                byLength_[k].insert(*value, {quint32(names_.size()), quint32(maker.size())});
                names_.append(maker);
            }
            break;
        }
    }
    return true;
}

QString MacVendors::vendorOf(const QString& mac) const {
    const QString hex = MacHex(mac);
    if (hex.isEmpty()) return {};
    const quint64 value = *HexValue(hex.toLatin1());  // 48 bits
    if ((value >> 40) & 0x02) return kLocallyAdministered;
    for (std::size_t k = kDigits.size(); k-- > 0;) {
        const auto it = byLength_[k].constFind(value >> (4 * (12 - kDigits[k])));
        if (it != byLength_[k].constEnd())
            return QString::fromUtf8(QByteArrayView(names_).sliced(it->first, it->second));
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

void PreloadMacVendors() {
    // The pool is waited for when the application object goes, so the reading never races
    // the program's exit. At the program's own priority: the first row waits for it, and at
    // idle priority a busy machine starved it for many seconds.
    QThreadPool::globalInstance()->start([] { SharedMacVendors(); });
}

}  // namespace zelvarin
