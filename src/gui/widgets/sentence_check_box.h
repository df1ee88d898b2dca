#pragma once

#include <QCheckBox>

namespace zelvarin {

// A check box whose caption reads as one sentence with another control sitting in a run of
// blanks inside it (the monitor check box with its interval list). text() stays the caption as
// given; only the drawn run of blanks is widened to make room.
class SentenceCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

    // Widens the caption's first run of two or more blanks to at least `width` pixels.
    // Returns the run's horizontal extent in the box's coordinates.
    QRect widenBlankRun(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString shownText() const { return shown_.isNull() ? text() : shown_; }
    QString shown_;
};

}  // namespace zelvarin
