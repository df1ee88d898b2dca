#include "core/scan/local_host.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>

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

QString HostNameText(const char* bytes, std::size_t length) {
    constexpr std::size_t kMaxBytes = 50;
    const std::size_t n = strnlen(bytes, std::min(length, kMaxBytes));
    return QString::fromLocal8Bit(bytes, qsizetype(n)).trimmed();
}

QString GetMyIp(bool flag) {
    return flag ? FirstIpv4() : HostName();
}

}  // namespace zelvarin
