#pragma once

#include "core/monitor/monitor_ranges.h"
#include "core/scan/range_check.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace zelvarin {

// 监控范围: the ranges a timed run scans, one after the other. The first row is the window's
// own range as its fields stand, shown only (it is changed in the window); the rows after it
// are the further ranges, each with its scan method, kept in the settings.
class MonitorRangesDialog : public QDialog {
    Q_OBJECT
  public:
    // window: the window's range fields as typed; method: the one its radio buttons choose.
    MonitorRangesDialog(const RangeFields& window, ScanMethod method, QWidget* parent = nullptr);

    // Each further row as the range rules judge it, in order.
    QVector<MonitorRangeCheck> checkedRows() const;

  public slots:
    // Saves only when every further row is a range and no two are the same; else says which
    // row is at fault and stays open.
    void accept() override;
    void addRange();
    void removeRange();

  private:
    void appendRow(const MonitorRange& range);
    void updateRemove();

    QTableWidget* table_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QString windowPrefix_;
};

// Opens the dialog over the window, which it blocks until closed.
void OpenMonitorRanges(QWidget* window, const RangeFields& fields, ScanMethod method);

}  // namespace zelvarin
