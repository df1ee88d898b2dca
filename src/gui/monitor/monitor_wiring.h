#pragma once

namespace zelvarin {

class Form1;

// Attaches the comparison buttons and the automatic monitor to the main window: ArTimer is
// made as Load's first step and armed at its last, the scan stops and re-arms it, and the
// window's closing releases it. Call before the window is first shown.
void AttachMonitor(Form1& form);

}  // namespace zelvarin
