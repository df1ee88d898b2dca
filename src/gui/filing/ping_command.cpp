#include "gui/filing/ping_command.h"

#include "core/scan/echo_netraw.h"
#include "core/scan/ping.h"
#include "gui/widgets/prompter.h"
#include "gui/widgets/selected_row.h"

#include <QApplication>
#include <QTreeWidget>

namespace zelvarin {

namespace {

constexpr int kIpColumn = 1;  // "IP地址", sub-item 1 of a filing row

// The hourglass while the echo blocks the window's thread.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

PingCommand::PingCommand(QTreeWidget* filingList, QWidget* window, QObject* parent,
                         EchoOpener opener)
    : QObject(parent), list_(filingList), window_(window), opener_(std::move(opener)) {}

void PingCommand::pingSelected() {
    const QTreeWidgetItem* row = SelectedListRow(list_);
    if (!row) return;
    const QString address = row->text(kIpColumn);
    PingOutcome outcome;
    RawAccess access;
    {
        WaitCursor wait;
        QCoreApplication::processEvents();
        // Nothing is opened for a text that is no address to ping: it times out at once.
        if (PingTargetAddress(address)) {
            const std::unique_ptr<EchoTransport> transport =
                opener_ ? opener_() : OpenEchoTransport(&access);
            outcome = PingHost(address, kPingTimeoutMs, transport.get());
        }
    }
    if (outcome.noSocket && !toldUnavailable_) {
        toldUnavailable_ = true;
        CurrentPrompter().message(window_, PingUnavailableText(access), QStringLiteral("提示"),
                                  Prompter::Icon::Information);
    }
    CurrentPrompter().message(window_, PingMessage(address, outcome), QStringLiteral("提示"),
                              Prompter::Icon::Warning);
}

}  // namespace zelvarin
