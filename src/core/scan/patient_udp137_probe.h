#pragma once

#include "core/scan/probe.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace zelvarin {

// The timing of the patient UDP 137 scan.
struct PatientTiming {
    // Between two requests: the whole /24 goes out in about 50 ms. Each request to an
    // unresolved neighbour waits in that neighbour's own queue, so none holds up another;
    // but each sets off an ARP broadcast, and sent faster (50 µs apart was tried) the lab's
    // bridge drops some even on a quiet machine, each drop costing its host a second's ARP
    // retry and the scan that host.
    std::chrono::microseconds pace{200};
    // Still-silent addresses are asked once more this long after the first round.
    std::chrono::milliseconds repeatAfter{120};
    // An address on the local network is given this long to answer the ARP that its request
    // set off, and once it has, this long again to answer the node status request (a host
    // that delays both by 200 ms is found with room to spare).
    std::chrono::milliseconds arpWindow{300};
    std::chrono::milliseconds replyWindow{300};
    // How long answers are taken after the last first-round request from addresses whose
    // resolution is never seen (beyond a router): room for the same two 200 ms delays, and
    // for requests that fall behind their pace while a whole /24 is being resolved at once.
    // It is also the latest any address is decided.
    std::chrono::milliseconds window{520};
};

// What the neighbour table says of an address: not listed (beyond a router, or never asked),
// listed while its ARP is unanswered, or resolved.
enum class NeighbourState { Unlisted, Resolving, Resolved };

// The IPv4 neighbour table as /proc/net/arp lists it: each address (network order) with
// whether its hardware address is known. Malformed lines are skipped.
QHash<quint32, NeighbourState> ParseNeighbourTable(const QByteArray& text);

// When an asked address that has not answered is given up: its request went out at `sent`;
// `resolvedAt` is when its hardware address was first seen known (unset while it is not);
// `onLink` whether the neighbour table has listed it at all. A local address counts as
// resolved when asked. Addresses the table never lists keep the scan's own deadline.
using PatientClock = std::chrono::steady_clock;
PatientClock::time_point PatientGiveUpAt(const PatientTiming& timing, PatientClock::time_point sent,
                                         std::optional<PatientClock::time_point> resolvedAt,
                                         bool onLink, PatientClock::time_point scanDeadline);

// Which asked address a datagram answers: the first walk position of its source address
// when it comes from port 137, -1 for anybody else (a host nobody asked, another port).
int PatientReplyTarget(const QHash<quint32, int>& askedByIp, quint32 fromIp, quint16 fromPort);

// "UDP 137(快)" for slow hosts: every request of the walk goes out ahead from a few
// sockets, answers are matched to the address they come from as they arrive (the same
// bounds-checked decoder and MAC rules), the silent ones are asked once more where that
// fits, and each address is decided in walk order once its answer is in or its own time is
// out (PatientGiveUpAt); the scan ends as soon as every address is decided. The rows are
// those of the UDP 137 method with every host answering in time. A reply from an address
// not asked, or a malformed one, is ignored.
class PatientUdp137Probe : public ScanProbe {
  public:
    explicit PatientUdp137Probe(const ProbeOptions& options, PatientTiming timing = {});
    ~PatientUdp137Probe() override;

    ScanMethod method() const override { return ScanMethod::Udp137; }
    bool begin(const QStringList& walk) override;
    ProbeAnswer probe(const QString& address) override;
    void end() override;

  private:
    using Clock = PatientClock;
    struct Target {
        QString address;
        quint32 ip = 0;  // network order; 0 when the text does not convert
        bool answered = false;
        bool decided = false;  // answered, or given up
        ProbeAnswer answer;
        int sends = 0;
        Clock::time_point sentAt;
        bool onLink = false;
        std::optional<Clock::time_point> resolvedAt;
    };

    void run();
    bool sendTo(std::size_t index);
    void receiveAll();
    // Reads the neighbour table, gives up the addresses whose time is out; whether every
    // address is decided.
    bool decideSilent(Clock::time_point now);
    bool aborted() const;
    bool stopped() const;

    ProbeOptions options_;
    PatientTiming timing_;
    std::vector<int> sockets_;
    QVector<Target> targets_;
    QHash<quint32, int> byIp_;  // first target of each address
    QSet<quint32> localAddresses_;
    Clock::time_point deadline_;  // set before the worker starts, read only by it
    std::size_t next_ = 0;        // the walk position probe() is at

    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    std::atomic<bool> quit_{false};
    std::thread worker_;
};

}  // namespace zelvarin
