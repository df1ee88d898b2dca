#include "core/filing/register_watcher.h"

#include "common/engine_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zelvarin;
using zelvarin::testing::Engine;
using zelvarin::testing::EngineTest;

namespace {

class RegisterWatcherTest : public EngineTest {};

// A window's watcher hears of a change another program made to 备案表 or the incidents, once
// per statement; a file has nothing to watch.
TEST_P(RegisterWatcherTest, AnotherProgramsChangeIsAnnounced) {
    RegisterWatcher watcher;
    if (GetParam() == Engine::Sqlite) {
        EXPECT_FALSE(watcher.watch(location()));
        return;
    }
    QSignalSpy changed(&watcher, &RegisterWatcher::changed);
    QSignalSpy lost(&watcher, &RegisterWatcher::connectionLost);
    ASSERT_TRUE(watcher.watch(location()));
    EXPECT_EQ(lost.count(), 0);
    addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QStringLiteral("备案表"));
    ASSERT_TRUE(server_->superuser({"DELETE FROM incidents"}, location().section(u'/', -1)));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QStringLiteral("incidents"));
}

// The server drops the watcher's connection: it says so once, tries again, and announces
// changes again once it is back.
TEST_P(RegisterWatcherTest, ALostConnectionIsSaidAndRetried) {
    if (GetParam() == Engine::Sqlite) GTEST_SKIP() << "a file has no connection to lose";
    RegisterWatcher watcher;
    QSignalSpy lost(&watcher, &RegisterWatcher::connectionLost);
    QSignalSpy back(&watcher, &RegisterWatcher::reconnected);
    QSignalSpy changed(&watcher, &RegisterWatcher::changed);
    ASSERT_TRUE(watcher.watch(location()));
    ASSERT_TRUE(server_->superuser(
        {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                        "datname = '%1' AND pid <> pg_backend_pid()")
             .arg(location().section(u'/', -1))}));
    ASSERT_TRUE(back.wait(15000));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(lost.first().at(0).toString().contains(QStringLiteral("正在重试")));
    addRecord(QStringLiteral("10.0.0.2"), QStringLiteral("00-00-00-00-00-02"));
    EXPECT_TRUE(changed.wait(5000));
}

ZELVARIN_ON_BOTH_ENGINES(RegisterWatcherTest);

}  // namespace
