#include "core/scan/patient_udp137_probe.h"

#include "core/scan/nbstat_codec.h"
#include "core/scan/udp137_probe.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace zelvarin {

namespace {

// Requests waiting for the neighbour resolution are charged to their socket's send buffer;
// spread over a few sockets, a /24 never fills one.
constexpr int kSockets = 4;
constexpr int kSendBuffer = 1 << 20;

int OpenSocket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    return fd;
}

// This host's own IPv4 addresses: asked without any ARP.
QSet<quint32> LocalAddresses() {
    QSet<quint32> local;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return local;
    for (const ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
            local.insert(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    ::freeifaddrs(list);
    return local;
}

}  // namespace

QHash<quint32, NeighbourState> ParseNeighbourTable(const QByteArray& text) {
    // "IP address  HW type  Flags  HW address  Mask  Device", Flags bit 0x2: address known.
    constexpr unsigned kComplete = 0x2;
    QHash<quint32, NeighbourState> table;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 6) continue;
        in_addr ip{};
        if (::inet_pton(AF_INET, fields.at(0).constData(), &ip) != 1) continue;
        bool ok = false;
        const unsigned flags = fields.at(2).toUInt(&ok, 16);
        if (!ok) continue;
        NeighbourState& state = table[ip.s_addr];  // listed once per interface: any known wins
        if (flags & kComplete)
            state = NeighbourState::Resolved;
        else if (state != NeighbourState::Resolved)
            state = NeighbourState::Resolving;
    }
    return table;
}

PatientClock::time_point PatientGiveUpAt(const PatientTiming& timing, PatientClock::time_point sent,
                                         std::optional<PatientClock::time_point> resolvedAt,
                                         bool onLink, PatientClock::time_point scanDeadline) {
    if (resolvedAt) return std::max(*resolvedAt, sent) + timing.replyWindow;
    if (onLink) return sent + timing.arpWindow;
    return scanDeadline;
}

int PatientReplyTarget(const QHash<quint32, int>& askedByIp, quint32 fromIp, quint16 fromPort) {
    if (fromPort != 137) return -1;
    return askedByIp.value(fromIp, -1);
}

PatientUdp137Probe::PatientUdp137Probe(const ProbeOptions& options, PatientTiming timing)
    : options_(options), timing_(timing) {}

PatientUdp137Probe::~PatientUdp137Probe() {
    end();
}

bool PatientUdp137Probe::begin(const QStringList& walk) {
    for (int i = 0; i < kSockets; ++i) {
        const int fd = OpenSocket();
        if (fd < 0) break;
        sockets_.push_back(fd);
    }
    if (sockets_.empty()) return false;
    localAddresses_ = LocalAddresses();
    targets_.reserve(walk.size());
    for (const QString& address : walk) {
        Target t;
        t.address = address;
        if (!ToIpv4(address, t.ip)) t.ip = 0;
        t.decided = t.ip == 0;  // nothing to ask, silent as in the UDP 137 method
        if (t.ip != 0 && !byIp_.contains(t.ip)) byIp_.insert(t.ip, int(targets_.size()));
        targets_.append(t);
    }
    // The first round's last request goes out at about pace × count; the window follows it.
    deadline_ = Clock::now() + timing_.pace * targets_.size() + timing_.window;
    worker_ = std::thread([this] { run(); });
    return true;
}

bool PatientUdp137Probe::aborted() const {
    return quit_.load() || (options_.abort && options_.abort->load());
}

bool PatientUdp137Probe::stopped() const {
    return aborted() || (options_.stop && options_.stop->load());
}

bool PatientUdp137Probe::sendTo(std::size_t index) {
    Target& t = targets_[int(index)];
    if (t.ip == 0) return true;  // nothing to ask: decided from the start
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(137);
    to.sin_addr.s_addr = t.ip;
    static const QByteArray request = NbstatRequest();
    const int fd = sockets_[index % sockets_.size()];
    const ssize_t sent = ::sendto(fd, request.constData(), request.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == request.size()) {
        if (t.sends++ == 0) {
            t.sentAt = Clock::now();
            if (localAddresses_.contains(t.ip)) t.resolvedAt = t.sentAt;
        }
        return true;
    }
    // A full buffer is tried again on the next turn; any other refusal leaves it silent.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return false;
    if (t.sends == 0) {
        std::lock_guard lock(mutex_);
        t.decided = true;
        changed_.notify_all();
    }
    return true;
}

bool PatientUdp137Probe::decideSilent(Clock::time_point now) {
    QFile file(QStringLiteral("/proc/net/arp"));
    const QHash<quint32, NeighbourState> table = file.open(QIODevice::ReadOnly)
                                                     ? ParseNeighbourTable(file.readAll())
                                                     : QHash<quint32, NeighbourState>();
    bool all = true;
    std::lock_guard lock(mutex_);
    for (Target& t : targets_) {
        if (t.decided) continue;
        if (t.sends == 0) {
            all = false;
            continue;
        }
        const NeighbourState state = table.value(t.ip, NeighbourState::Unlisted);
        t.onLink = t.onLink || state != NeighbourState::Unlisted;
        if (state == NeighbourState::Resolved && !t.resolvedAt) t.resolvedAt = now;
        if (now >= PatientGiveUpAt(timing_, t.sentAt, t.resolvedAt, t.onLink, deadline_)) {
            t.decided = true;
            changed_.notify_all();
        } else {
            all = false;
        }
    }
    return all;
}

void PatientUdp137Probe::receiveAll() {
    char buffer[kNbstatReceiveLimit + 1];
    for (int fd : sockets_) {
        for (int i = 0; i < 64; ++i) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(fd, buffer, kNbstatReceiveLimit, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 0) break;
            if (got == 0 || fromLength < sizeof from) continue;
            const int index = PatientReplyTarget(byIp_, from.sin_addr.s_addr, ntohs(from.sin_port));
            if (index < 0) continue;  // nobody we asked
            Target& t = targets_[index];
            if (t.answered) continue;
            ProbeAnswer answer = Udp137Answer(buffer, got, t.address);
            if (!answer.answered) continue;  // malformed: still waiting for a real one
            std::lock_guard lock(mutex_);
            t.answer = std::move(answer);
            t.answered = t.decided = true;
            changed_.notify_all();
        }
    }
}

void PatientUdp137Probe::run() {
    const auto start = Clock::now();
    // The neighbour table is read every few milliseconds, not on every turn of the sending.
    constexpr auto kLookEvery = std::chrono::milliseconds(5);
    auto lastLook = start;
    std::size_t firstRound = 0;
    std::size_t secondRound = 0;
    bool repeating = false;
    auto answered = [this](std::size_t i) {
        std::lock_guard lock(mutex_);
        return targets_[int(i)].answered;
    };
    // Stop only cuts the walk's waiting short (a second click takes it back); the requests
    // and answers go on until the window closes or the walk is over.
    while (!aborted()) {
        const auto now = Clock::now();
        if (now >= deadline_) break;
        // First round, at its pace.
        while (firstRound < std::size_t(targets_.size()) &&
               now >= start + timing_.pace * firstRound) {
            if (!sendTo(firstRound)) break;
            ++firstRound;
        }
        // The repeat, only to the still silent, and only while it can still be answered.
        const auto repeatStart = start + timing_.pace * targets_.size() + timing_.repeatAfter;
        if (firstRound == std::size_t(targets_.size()) && now >= repeatStart &&
            now + timing_.repeatAfter < deadline_) {
            repeating = true;
        }
        while (repeating && secondRound < std::size_t(targets_.size()) &&
               now >= repeatStart + timing_.pace * secondRound) {
            if (!answered(secondRound) && !sendTo(secondRound)) break;
            ++secondRound;
        }
        receiveAll();
        // Every address answered or given up: nothing more can change the rows.
        if (now >= lastLook + kLookEvery) {
            lastLook = now;
            if (firstRound == std::size_t(targets_.size()) && decideSilent(now)) break;
        }
        pollfd fds[kSockets];
        for (std::size_t i = 0; i < sockets_.size(); ++i) fds[i] = {sockets_[i], POLLIN, 0};
        // Short turns while requests are due, longer ones while only answers are awaited,
        // never past the window's end: the walk is decided the moment it closes.
        int waitMs = 0;
        if (firstRound == std::size_t(targets_.size())) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
            waitMs = int(std::clamp<long long>(left.count(), 0, 5));
        }
        ::poll(fds, nfds_t(sockets_.size()), waitMs);
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

ProbeAnswer PatientUdp137Probe::probe(const QString& address) {
    // The walk asks in the order begin() was given; an address out of that order is looked
    // up as a first resort.
    std::size_t index = next_;
    if (index >= std::size_t(targets_.size()) || targets_[int(index)].address != address) {
        index = std::size_t(targets_.size());
        for (int i = 0; i < targets_.size(); ++i)
            if (targets_[i].address == address) index = std::size_t(i);
        if (index == std::size_t(targets_.size())) return {};
    }
    next_ = index + 1;
    std::unique_lock lock(mutex_);
    // Stop and abort are looked at every few milliseconds: both end the wait at once.
    while (!targets_[int(index)].decided && !finished_ && !stopped())
        changed_.wait_for(lock, std::chrono::milliseconds(5));
    return targets_[int(index)].answered ? targets_[int(index)].answer : ProbeAnswer{};
}

void PatientUdp137Probe::end() {
    if (worker_.joinable()) {
        // The walk is over: no more waiting for answers nobody will read.
        quit_ = true;
        worker_.join();
    }
    for (int fd : sockets_) ::close(fd);
    sockets_.clear();
}

}  // namespace zelvarin
