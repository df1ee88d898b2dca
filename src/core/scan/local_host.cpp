#include "core/scan/local_host.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace zelvarin {

namespace {

QString FirstIpv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    QString found;
    // The first address of an interface that is up and not loopback: the one the LAN sees.
    for (ifaddrs* i = list; i && found.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return found;
}

QString HostName() {
    // uname never truncates (gethostname into a short buffer fails on a long name instead).
    utsname names{};
    if (uname(&names) != 0) return {};
    return HostNameText(names.nodename, sizeof names.nodename);
}

}  // namespace

std::optional<MacBytes> LocalInterfaceMac(quint32 networkOrder) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::string holder;
    for (ifaddrs* i = list; i && holder.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == networkOrder)
            holder = i->ifa_name;
    }
    std::optional<MacBytes> mac;
    // The interface's link-layer entry carries its hardware address; loopback and tunnels
    // have no Ethernet address to show.
    for (ifaddrs* i = list; i && !holder.empty() && !mac; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || holder != i->ifa_name) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen != 6) continue;
        MacBytes m{};
        std::memcpy(m.data(), ll->sll_addr, 6);
        mac = m;
    }
    freeifaddrs(list);
    return mac;
}

QString HostNameText(const char* bytes, std::size_t length) {
    constexpr std::size_t kMaxBytes = 50;
    const std::size_t n = strnlen(bytes, std::min(length, kMaxBytes));
    return QString::fromLocal8Bit(bytes, qsizetype(n)).trimmed();
}

QString GetMyIp(bool flag) {
    return flag ? FirstIpv4() : HostName();
}

}  // namespace zelvarin
