#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvarin {

// A non-blocking UDP socket that lives exactly as long as one probe.
class UdpSocket {
  public:
    UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP)) {}
    ~UdpSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace zelvarin
