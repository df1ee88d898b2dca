// Ping 此IP on the filing list, over a transport the test answers.
#include "gui/filing/ping_command.h"

#include "core/filing/filing_schema.h"
#include "core/scan/ping.h"

#include "common/fake_prompter.h"
#include "common/qt_gtest.h"

#include <QTreeWidget>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <map>

namespace zelvarin {
namespace {

using testing::FakePrompter;

// Answers the echo to each address in the map after its time; others time out.
class ScriptedEcho : public EchoTransport {
  public:
    explicit ScriptedEcho(std::map<QString, std::chrono::microseconds> answers, QStringList* sent)
        : answers_(std::move(answers)), sent_(sent) {}
    std::optional<std::chrono::nanoseconds> echo(quint32 target, quint16, quint16,
                                                 int timeoutMs) override {
        // inet_ntop reads the four bytes in memory order. The addresses therefore match the map
        // only when the caller passes target in network byte order.
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &target, text, sizeof text);
        const QString address = QString::fromLatin1(text);
        *sent_ << address + QStringLiteral("/%1").arg(timeoutMs);
        const auto it = answers_.find(address);
        if (it == answers_.end()) return std::nullopt;
        // The microseconds in the map convert to nanoseconds without loss. For example, 3900us
        // becomes 3900000 ns.
        return it->second;
    }

  private:
    std::map<QString, std::chrono::microseconds> answers_;
    QStringList* sent_;
};

TEST(PingCommand, MessagesForTheSelectedRowsAddress) {
    using namespace std::chrono_literals;
    QTreeWidget list;
    // One column more than the filing columns, with "1" in column 0 and the IP in column 1, like
    // the real filing list rows.
    list.setColumnCount(kFilingColumnCount + 1);
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.010"})
        new QTreeWidgetItem(&list, {QStringLiteral("1"), QString::fromLatin1(ip)});

    FakePrompter prompter;
    QStringList sent;
    int opened = 0;
    bool socketAvailable = true;
    PingCommand ping(&list, nullptr, nullptr, [&]() -> std::unique_ptr<EchoTransport> {
        ++opened;
        if (!socketAvailable) return nullptr;
        return std::make_unique<ScriptedEcho>(
            std::map<QString, std::chrono::microseconds>{{"10.0.0.1", 3900us}}, &sent);
    });

    struct Case {
        const char* what;
        int row;  // -1: none selected
        bool socket;
        QStringList messages;
        QStringList sent;
    };
    const Case cases[] = {
        {"no selected row: nothing", -1, true, {}, {}},
        {"an answer, rounded down to whole milliseconds",
         0,
         true,
         {"Ping[10.0.0.1]此IP响应时间3毫秒"},
         {"10.0.0.1/500"}},
        {"no answer within 500 ms", 1, true, {"Ping[10.0.0.2]此IP超时"}, {"10.0.0.2/500"}},
        {"no strict dotted quad: a timeout at once, nothing sent",
         2,
         true,
         {"Ping[10.0.0.010]此IP超时"},
         {}},
        {"no socket: said once, then a timeout",
         0,
         false,
         {PingUnavailableText(), "Ping[10.0.0.1]此IP超时"},
         {}},
        {"no socket again: only the timeout", 0, false, {"Ping[10.0.0.1]此IP超时"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the selection and the current item are cleared so that no earlier case's row is
        // still picked.
        list.clearSelection();
        list.setCurrentItem(nullptr);
        if (c.row >= 0) list.topLevelItem(c.row)->setSelected(true);
        socketAvailable = c.socket;
        prompter.shown.clear();
        sent.clear();
        const int openedBefore = opened;
        ping.pingSelected();
        QStringList messages;
        for (const auto& m : prompter.shown) {
            messages << m.text;
            EXPECT_EQ(m.title, QStringLiteral("提示"));
        }
        EXPECT_EQ(messages, c.messages);
        if (!prompter.shown.isEmpty()) {
            EXPECT_EQ(prompter.shown.last().icon, Prompter::Icon::Warning);
        }
        EXPECT_EQ(sent, c.sent);
        // A socket is opened only for an address that is pinged.
        EXPECT_EQ(opened - openedBefore, c.row >= 0 && c.row != 2 ? 1 : 0);
    }
}

}  // namespace
}  // namespace zelvarin
