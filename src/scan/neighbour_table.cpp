/*
 * Looks up an IPv4 address in the kernel's ARP table, read as text from /proc/net/arp, and returns
 * its hardware address only when the entry is complete. The address is first turned into dotted
 * text with inet_ntop so it can be compared with the table's first column.
 */
#include "neighbour_table.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <net/if_arp.h>

namespace zelvarin {

std::optional<MacBytes> NeighbourMac(quint32 networkOrder) {
    // /proc/net/arp is this network namespace's IPv4 neighbour table:
    // "IP address  HW type  Flags  HW address  Mask  Device"
    QFile file(QStringLiteral("/proc/net/arp"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    in_addr addr{};
    addr.s_addr = networkOrder;
    if (!inet_ntop(AF_INET, &addr, text, sizeof text)) return std::nullopt;
    const QByteArray wanted(text);

    file.readLine();  // header
    while (!file.atEnd()) {
        const QList<QByteArray> cols = file.readLine().simplified().split(' ');
        // Rows for other addresses, or rows too short to hold a hardware address, are skipped.
        if (cols.size() < 4 || cols[0] != wanted) continue;
        bool ok = false;
        const uint flags = cols[2].toUInt(&ok, 16);
        // Only rows whose hex flags parse and include ATF_COM, the kernel's completed-entry flag,
        // count.
        if (!ok || !(flags & ATF_COM)) continue;
        const QList<QByteArray> parts = cols[3].split(':');
        if (parts.size() != 6) continue;
        MacBytes mac{};
        for (int i = 0; i < 6; ++i) {
            mac[i] = static_cast<std::uint8_t>(parts[i].toUInt(&ok, 16));
            // A bad byte in a matching row ends the search; later rows are not tried.
            if (!ok) return std::nullopt;
        }
        return mac;
    }
    return std::nullopt;
}

}  // namespace zelvarin
