#pragma once

// The helper's two raw sockets and their I/O. Opening needs CAP_NET_RAW; everything after
// works on the open socket without it.

#include "netraw/netraw_session.h"

#include <functional>

namespace zelvarin::netraw {

// A packet socket that sees ARP replies on every interface (a socket filter drops all other
// frames in the kernel). The descriptor, or -1 with errno set.
int OpenArpSocket();

// A raw ICMP socket with time-to-live 255 that receives echo replies only. The descriptor,
// or -1 with errno set.
int OpenEchoSocket();

// Sends one request frame; a failed send counts as a lost frame.
void SendArpRequest(int fd, const Session::ArpSend& send);

// Reads what is waiting on the packet socket (a bounded number of frames) and hands every
// reply that answers our own requests to `report`.
void DrainArpReplies(int fd, const Session& session,
                     const std::function<void(const ArpReply&)>& report);

// Sends one echo request without data and waits at most its wait for the genuine reply.
EchoResult Echo(int fd, const EchoRequest& request);

}  // namespace zelvarin::netraw
