#pragma once

// How this process reaches raw sockets (ARP frames of its own, raw ICMP): by itself when it
// runs as root, otherwise through the raw-socket helper beside the program, and what to tell
// the user when neither works.

#include "core/scan/scan_types.h"

#include <QString>

namespace zelvarin {

// The helper's executable name; it lies in the folder of the program's own executable, or in
// the installed helper folder for an installed program.
inline constexpr const char* kNetrawHelperName = "zelvarin-netraw";

// The system group whose members may run the installed helper (root:zelvarin, mode 0750).
inline constexpr const char* kNetrawGroup = "zelvarin";

// What a helper run is started for.
enum class NetrawService { Arp, Echo };

enum class RawAccessKind {
    Direct,              // this process may open raw sockets itself (root, or CAP_NET_RAW)
    Helper,              // through the helper
    HelperMissing,       // no helper (or nothing executable) in the program's folder
    HelperNotPermitted,  // the helper is there but only its group may run it
    HelperNoCapability,  // the helper runs but lacks CAP_NET_RAW
    HelperNoNewPrivs,    // the helper's capability is not granted: this process (or its
                         // parent) runs with no_new_privs
    HelperFailed,        // the helper could not start; `error` says why where it is known
    // ARP: the helper refused, as the host's ARP lock (netraw/arp_turn.h) is unusable.
    HelperLockMissing,       // not there
    HelperLockNotPermitted,  // this user may not open it: not in the group
    HelperLockWrong,         // not a regular file owned by root
    // ARP, during a scan:
    HelperBusy,      // no turn at the host's ARP budget within kTurnWait: others kept it
    HelperBrokeOff,  // the helper ended, hung or said something unreadable
};

struct RawAccess {
    RawAccessKind kind = RawAccessKind::Direct;
    QString helperPath;
    int error = 0;  // the system's error the helper gave as its reason, if any
    bool usable() const { return kind == RawAccessKind::Direct || kind == RawAccessKind::Helper; }
};

// How an ARP scan got its answers and, when the neighbour table answered, why.
struct ArpRun {
    ArpSource source = ArpSource::None;
    // Why own frames gave way to the neighbour table; usable() when they did not, or when
    // the neighbour table was asked for.
    RawAccess fallback;
};

// The helper of an installed program is the compiled-in `installedHelper`; any other program's
// lies beside its executable. Never looked up in PATH or taken from the environment.
QString ChooseNetrawHelperPath(const QString& programFolder, bool installed,
                               const QString& installedHelper);
// ChooseNetrawHelperPath() for this process. Empty without an application object.
QString NetrawHelperPath();

// How ARP frames or raw ICMP would go out now. Starts the helper once to ask it, unless this
// process may open the socket itself. An empty `helperPath` means NetrawHelperPath().
RawAccess CheckRawAccess(NetrawService service, const QString& helperPath = {});

// What to tell the user, once, when ARP falls back to the kernel's resolution: what is
// missing or went wrong, what the fallback cannot see and what would mend it. Empty when raw
// ARP is usable.
QString ArpFallbackText(const RawAccess& access);

// The part of a message that says what is wrong with the helper, e.g.
// "辅助程序/opt/zelvarin/zelvarin-netraw没有发送原始ARP包的权限(CAP_NET_RAW)". `packets` names
// what it would send ("ARP" or "ICMP"). Empty when the helper is usable.
QString HelperProblemText(const RawAccess& access, const QString& packets);

}  // namespace zelvarin
