#pragma once

#include "core/scan/echo_transport.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTreeWidget;
class QWidget;

namespace zelvarin {

// Ping 此IP: one ICMP echo to the IP address of the selected filing row, and the answer or
// the timeout in a message. With no selected row it does nothing. When no ICMP socket can
// be opened, it says so once (per window) and then reports a timeout, as for any address
// that does not answer.
class PingCommand : public QObject {
    Q_OBJECT
  public:
    // Opens the transport of one ping; nullptr when none can be opened.
    using EchoOpener = std::function<std::unique_ptr<EchoTransport>()>;

    // window parents the messages; an empty opener uses this process's own ICMP socket.
    PingCommand(QTreeWidget* filingList, QWidget* window, QObject* parent = nullptr,
                EchoOpener opener = {});

  public slots:
    void pingSelected();

  private:
    QPointer<QTreeWidget> list_;
    QPointer<QWidget> window_;
    EchoOpener opener_;
    bool toldUnavailable_ = false;
};

}  // namespace zelvarin
