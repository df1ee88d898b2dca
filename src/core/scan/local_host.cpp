#include "core/scan/local_host.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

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
    char name[51] = {};
    if (gethostname(name, 50) != 0) return {};
    return QString::fromLocal8Bit(name).trimmed();
}

}  // namespace

QString GetMyIp(bool flag) {
    return flag ? FirstIpv4() : HostName();
}

}  // namespace zelvarin
