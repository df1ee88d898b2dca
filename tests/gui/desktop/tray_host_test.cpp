// The notification icon on a real X display with a notification area and a window manager
// (run by with_tray_host.sh): the icon appears, the window leaves the screen and comes back.
#include "gui/desktop/tray_icon.h"
#include "gui/main_window/main_window.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/main_window_ui.h"
#include "common/wait_for.h"

namespace zelvarin {
namespace {

using testing::WaitFor;

TEST(TrayHost, MinimiseToTheIconAndBack) {
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    testing::FakePrompter prompter;
    MainWindowServices services;
    services.localHost = [](bool) { return QString(); };
    MainWindow window(services);
    testing::MainWindowUi ui(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }, 5000));
    QSystemTrayIcon* icon = window.trayIcon()->icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(WaitFor([&] { return icon->isVisible() && icon->geometry().isValid(); }, 5000));
    if (const char* shot = getenv("ZELVARIN_TRAY_SHOT")) {
        QTest::qWait(300);
        QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
    }

    window.trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(WaitFor([&] { return window.isVisible() && !window.isMinimized(); }, 5000));

    // Minimised again: the same icon, no second one.
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(window.findChildren<QSystemTrayIcon*>().size(), 1);
    EXPECT_EQ(window.trayIcon()->icon(), icon);
    ui.exitAction->trigger();
    EXPECT_EQ(window.findChildren<QSystemTrayIcon*>().size(), 0);
}

}  // namespace
}  // namespace zelvarin
