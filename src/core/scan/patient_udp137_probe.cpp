#include "core/scan/patient_udp137_probe.h"

#include "core/scan/nbstat_codec.h"
#include "core/scan/udp137_probe.h"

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

}  // namespace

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
    targets_.reserve(walk.size());
    for (const QString& address : walk) {
        Target t;
        t.address = address;
        if (!ToIpv4(address, t.ip)) t.ip = 0;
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
    if (t.ip == 0) return true;  // nothing to ask, silent as in the UDP 137 method
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(137);
    to.sin_addr.s_addr = t.ip;
    static const QByteArray request = NbstatRequest();
    const int fd = sockets_[index % sockets_.size()];
    const ssize_t sent = ::sendto(fd, request.constData(), request.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent == request.size()) {
        ++t.sends;
        return true;
    }
    // A full buffer is tried again on the next turn; any other refusal leaves it silent.
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS;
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
            t.answered = true;
            changed_.notify_all();
        }
    }
}

void PatientUdp137Probe::run() {
    const auto start = Clock::now();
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
    while (!targets_[int(index)].answered && !finished_ && !stopped())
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
