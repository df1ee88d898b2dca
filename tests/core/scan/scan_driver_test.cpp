/*
 * Tests ScanDriver with a probe factory that yields SlowProbe. Events records the currentAddress,
 * rowReady and finished signals, then the test waits for finished. The tests cover event order,
 * refusing a second start, stopping with toggleStop, and destroying a driver while its walk runs.
 */
#include "core/scan/scan_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"
#include "common/wait_for.h"

#include <thread>

using namespace zelvarin;

namespace {

// Answers every even address after a short pause, like a slow network would.
class SlowProbe : public ScanProbe {
  public:
    // The per-probe pause keeps a walk running long enough for a stop or a destruction to arrive
    // partway through it.
    explicit SlowProbe(int ms) : ms_(ms) {}
    ScanMethod method() const override { return ScanMethod::Udp137; }
    ProbeAnswer probe(const QString& address) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms_));
        // section(u'.', 3) takes the fourth dotted field, so only addresses whose last number is
        // even answer.
        if (address.section(u'.', 3).toInt() % 2 == 0)
            return {true, "00-00-00-00-00-01", "H", "WG"};
        return {};
    }

  private:
    int ms_;
};

// One log merges address and row signals in arrival order, so a single comparison checks how they
// interleave.
struct Events {
    QStringList log;
    bool done = false;
    QString summary;

    void attach(ScanDriver& d) {
        QObject::connect(&d, &ScanDriver::currentAddress, [this](const QString& a) { log << a; });
        QObject::connect(&d, &ScanDriver::rowReady,
                         [this](const ScanRow& r) { log << "row " + r.number + " " + r.ip; });
        QObject::connect(&d, &ScanDriver::finished, [this](int, int, const QString& s, bool) {
            summary = s;
            done = true;
        });
    }
    // Returns WaitFor's result for the done flag set in the finished handler.
    bool waitDone() {
        return zelvarin::testing::WaitFor([this] { return done; });
    }
};

}  // namespace

TEST(ScanDriver, DeliversEventsInWalkOrderOnTheCallersThread) {
    ScanDriver driver;
    driver.setProbeFactory(
        [](ScanMethod, const ProbeOptions&) { return std::make_unique<SlowProbe>(1); });
    Events ev;
    ev.attach(driver);
    ASSERT_TRUE(driver.start({"10.0.0.", 1, 4, ScanMethod::Udp137}));
    // While a walk is running, a second start is refused and returns false.
    EXPECT_FALSE(driver.start({"10.0.0.", 1, 4, ScanMethod::Udp137}));
    ASSERT_TRUE(ev.waitDone());
    // Of addresses 1..4 only 2 and 4 answer, so rows are numbered 1 and 2 by the count of answers,
    // each following its own address.
    EXPECT_EQ(ev.log, (QStringList{"10.0.0.1", "10.0.0.2", "row 1 10.0.0.2", "10.0.0.3", "10.0.0.4",
                                   "row 2 10.0.0.4"}));
    EXPECT_EQ(ev.summary, QStringLiteral("扫描结束！\r\n共扫描4个IP，有响应IP数2个"));
    EXPECT_FALSE(driver.isRunning());
}

TEST(ScanDriver, StopEndsTheWalkAndTwoClicksCancel) {
    ScanDriver driver;
    driver.setProbeFactory(
        [](ScanMethod, const ProbeOptions&) { return std::make_unique<SlowProbe>(20); });
    Events ev;
    ev.attach(driver);
    ASSERT_TRUE(driver.start({"10.0.0.", 1, 200, ScanMethod::Udp137}));
    // Two toggles cancel each other and the third requests a stop. With 200 addresses at 20 ms
    // each, fewer than 10 log entries shows the walk ended early, and the summary still carries
    // the ending text.
    driver.toggleStop();
    driver.toggleStop();
    EXPECT_FALSE(driver.stopRequested());
    driver.toggleStop();
    ASSERT_TRUE(ev.waitDone());
    EXPECT_LT(ev.log.size(), 10);
    EXPECT_TRUE(ev.summary.startsWith(QStringLiteral("扫描结束！")));
}

TEST(ScanDriver, DestroyingARunningDriverEndsTheWalk) {
    QElapsedTimer t;
    t.start();
    {
        ScanDriver driver;
        driver.setProbeFactory(
            [](ScanMethod, const ProbeOptions&) { return std::make_unique<SlowProbe>(20); });
        ASSERT_TRUE(driver.start({"10.0.0.", 1, 255, ScanMethod::Udp137}));
    }
    // 255 addresses at 20 ms would take over five seconds, so finishing within two seconds shows
    // that leaving the scope ended the walk.
    EXPECT_LT(t.elapsed(), 2000);
    QCoreApplication::processEvents();  // the queued events of the dead driver go nowhere
}
