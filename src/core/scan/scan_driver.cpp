/*
 * Runs one scan walk on a worker thread and turns its events into this object's signals on its own
 * thread. start makes a fresh shared ScanControl, points the probe options at its abort and stop
 * flags, and gives the plan, probe and control to the thread. A QueuedSink posts each event back
 * as a queued call, and the last post joins the thread before finished is emitted. toggleStop,
 * setShowSilent and abandon reach the running walk only through the shared atomics.
 */
#include "core/scan/scan_driver.h"

#include <QMetaObject>
#include <QPointer>

namespace zelvarin {

namespace {

// Forwards the walk's events to the driver's thread, preserving their order.
class QueuedSink : public ScanSink {
  public:
    explicit QueuedSink(ScanDriver* driver) : driver_(driver) {}
    void currentAddress(const QString& address) override {
        post([address](ScanDriver* d) { emit d->currentAddress(address); });
    }
    void progress(int percent) override {
        post([percent](ScanDriver* d) { emit d->progress(percent); });
    }
    void row(const ScanRow& row) override {
        post([row](ScanDriver* d) { emit d->rowReady(row); });
    }
    template <typename F>
    void post(F f) {
        // A queued call can run after the driver is destroyed; the guarded pointer makes it do
        // nothing then.
        QPointer<ScanDriver> target(driver_);
        QMetaObject::invokeMethod(
            driver_,
            [target, f] {
                if (target) f(target.data());
            },
            Qt::QueuedConnection);
    }

  private:
    ScanDriver* driver_;
};

}  // namespace

ScanDriver::ScanDriver(QObject* parent) : QObject(parent), factory_(MakeProbe) {
    qRegisterMetaType<zelvarin::ScanRow>();
}

ScanDriver::~ScanDriver() {
    abandon();
}

bool ScanDriver::start(const ScanPlan& plan) {
    if (isRunning()) return false;
    control_ = std::make_shared<ScanControl>();
    control_->showSilent = showSilent_;
    ProbeOptions options = options_;
    // The probe keeps pointers into the shared control, which the thread's own copy keeps alive
    // while the walk runs.
    options.abort = &control_->abort;
    options.stop = &control_->stopRequest;
    std::shared_ptr<ScanProbe> probe = factory_(plan.method, options);
    auto control = control_;
    worker_ = std::thread([this, plan, probe, control] {
        QueuedSink sink(this);
        const ScanOutcome outcome = RunScanWalk(plan, *probe, sink, *control);
        sink.post([outcome](ScanDriver* d) {
            // Joining first makes isRunning false by the time finished reaches its slots, so a
            // slot may start the next walk.
            d->join();
            emit d->finished(outcome.probed, outcome.responded, outcome.summary, outcome.started,
                             outcome.arp);
        });
    });
    return true;
}

void ScanDriver::toggleStop() {
    if (control_) control_->stopRequest = !control_->stopRequest.load();
}

void ScanDriver::setShowSilent(bool on) {
    showSilent_ = on;
    if (control_) control_->showSilent = on;
}

void ScanDriver::join() {
    if (worker_.joinable()) worker_.join();
}

void ScanDriver::abandon() {
    if (control_) control_->abort = true;
    join();
}

}  // namespace zelvarin
