#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace zelvarin {

// The tip of the scan-list row under the pointer: after the pointer rests 500 ms on a row,
// its IP address as the title, its MAC address, computer name and workgroup below, for 5 s.
// Moving to another cell rebuilds it; leaving the rows removes it.
class ScanListTooltip : public QObject {
    Q_OBJECT
  public:
    explicit ScanListTooltip(QTreeWidget* scanList, QObject* parent = nullptr);

    static constexpr int kDelayMs = 500;
    static constexpr int kVisibleMs = 5000;

    // The tip waiting to show or shown (rich text); empty when there is none.
    QString currentTip() const { return tip_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pointerAt(const QPoint& viewportPos);
    void show();
    void remove();

    QPointer<QTreeWidget> list_;
    // Compared with, never called through: while the list is being destroyed it is no
    // longer a QTreeWidget, and its viewport still sends events.
    QObject* viewport_ = nullptr;
    QTimer delay_;
    int row_ = 0;  // 1-based; 0 = none
    int column_ = 0;
    QString tip_;
    QPoint at_;
};

}  // namespace zelvarin
