#pragma once

#include <cstddef>
#include <functional>

struct nlmsghdr;

namespace zelvarin {

// A NETLINK_ROUTE socket for short request/answer exchanges with the kernel (route and
// neighbour look-ups). Unprivileged: reading routes and neighbours needs no capability.
class Rtnetlink {
  public:
    Rtnetlink();
    ~Rtnetlink();
    Rtnetlink(const Rtnetlink&) = delete;
    Rtnetlink& operator=(const Rtnetlink&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Sends one request (a complete netlink message; its sequence number is set here) and
    // hands each answering message to `visit`, up to NLMSG_DONE for a dump or the single
    // answer otherwise. False on an error answer, a socket failure or after one second.
    bool exchange(void* request, std::size_t length,
                  const std::function<void(const nlmsghdr*)>& visit);

  private:
    int fd_ = -1;
    unsigned seq_ = 0;
};

}  // namespace zelvarin
