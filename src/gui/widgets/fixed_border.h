#pragma once

class QWidget;

namespace zelvarin {

// Asks the window manager for a border that cannot be dragged to a new size while keeping
// the minimise and maximise buttons. Qt has no flag for that combination; on X11 the Motif
// hints carry it. Elsewhere nothing happens.
void KeepBorderFixed(QWidget* window);

}  // namespace zelvarin
