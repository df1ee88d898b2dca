#pragma once

// The program's end of the channel to a running raw-socket helper.

#include "core/scan/raw_access.h"
#include "netraw/netraw_protocol.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

namespace zelvarin {

class NetrawChannel {
  public:
    // Starts the helper at `path` for one service, with an empty environment and the channel
    // as its standard input and output, and waits for its hello. nullptr when it is missing,
    // lacks its capability or refuses; `access` (when given) then says why (its kind, and the
    // system's error the helper named), or Helper. Its helperPath is left as it is.
    static std::unique_ptr<NetrawChannel> Start(const QString& path, NetrawService service,
                                                RawAccess* access = nullptr);
    // Closes the channel, on which the helper ends, and reaps it (killing it if it lingers).
    ~NetrawChannel();
    NetrawChannel(const NetrawChannel&) = delete;
    NetrawChannel& operator=(const NetrawChannel&) = delete;

    // False once the helper has ended, broken off or said something unreadable.
    bool alive() const { return fd_ >= 0; }
    bool send(const netraw::Request& request);
    // The next record from the helper, waiting at most `waitMs` (0: only what has come).
    // nullopt when nothing came in time, or when the helper is gone.
    std::optional<netraw::Response> next(int waitMs);
    // Ends the helper now: it is no longer trusted to answer.
    void abandon();

  private:
    NetrawChannel(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
    std::optional<netraw::Response> takeBuffered();

    int fd_;
    pid_t pid_;
    std::vector<std::uint8_t> in_;
};

}  // namespace zelvarin
