#pragma once

#include <QWidget>

namespace zelvarin {

// The splitter: the thin strip between the filing list and the monitor panel. It reports the
// mouse in twips relative to itself; the window decides what moves.
class SplitterStrip : public QWidget {
    Q_OBJECT
  public:
    explicit SplitterStrip(QWidget* parent = nullptr);

    // The strip is coloured as an active title bar while it is being dragged.
    void setDragColour(bool dragging);
    bool hasDragColour() const { return dragColour_; }

  signals:
    void mouseDown(Qt::MouseButton button, int yTwips);
    void mouseMove(Qt::MouseButtons buttons, int yTwips);
    void mouseUp(Qt::MouseButton button, int yTwips);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool dragColour_ = false;
};

}  // namespace zelvarin
