/*
 * Places each part of the main window, in twips, from the client size w × h and the splitter's top
 * s, and turns such rectangles into pixels. The scan block on the left follows only the height.
 * LayOutRightBlock lays out everything tied to the splitter, and may run a second time at
 * kSplitterStart when the monitor panel comes out too small. The findings list and the controls
 * under it are placed last, from the final panel height. SplitterReleaseTop clamps a released
 * splitter between a floor and a ceiling taken from the outer height.
 */
#include "core/layout/main_window_layout.h"

#include "core/layout/twips.h"

#include <algorithm>

namespace zelvarin {

namespace {

using namespace window_design;

// Filing list, splitter and monitor panel: everything that hangs on the splitter.
void LayOutRightBlock(MainWindowGeometry& g, int w, int h, int s) {
    g.filingFrame = {kRightLeft, kFilingFrameTop, w - 4550, s - 150};
    g.filingList = {kFilingListLeft, kFilingListTop, w - 4660, g.filingFrame.height - 210};
    g.splitter = {kRightLeft, s, g.filingFrame.width, kSplitterHeight};
    // The findings frame starts 40 twips below s, just under the 40-twip splitter. Example: with h
    // = 9000 and s = 4355, its height is 9000 - 4355 - 45 - 450 = 4150, which gives a monitor
    // panel 4095 high.
    g.findingsFrame = {kRightLeft, s + 40, g.filingFrame.width, h - s - 45 - 450};
    g.monitorPanel = {g.findingsFrame.left + 15, g.findingsFrame.top + 45,
                      g.findingsFrame.width - 25, g.findingsFrame.height - 55};
    g.findingsList.left = kFindingsListLeft;
    g.findingsList.top = kFindingsListTop;
    g.findingsList.width = g.filingList.width;
    g.splitterTop = s;
}

}  // namespace

QRect ToPixels(const TwipRect& r) {
    const int left = TwipsToPixels(r.left);
    const int top = TwipsToPixels(r.top);
    // A part squeezed below nothing is drawn as nothing.
    const int right = std::max(left, TwipsToPixels(r.left + r.width));
    const int bottom = std::max(top, TwipsToPixels(r.top + r.height));
    return QRect(left, top, right - left, bottom - top);
}

MainWindowGeometry ComputeMainWindowLayout(int w, int h, int s) {
    MainWindowGeometry g;
    g.scanFrame = kScanFrame;
    g.scanFrame.height = h - 600;
    g.scanPanel = kScanPanel;
    g.scanPanel.top = h - 2930;
    g.scanList = kScanList;
    g.scanList.height = h - 3300;

    LayOutRightBlock(g, w, h, s);
    // A monitor panel too small for its list and controls: the splitter goes home, once.
    if (g.monitorPanel.height <= kMonitorPanelMin) LayOutRightBlock(g, w, h, kSplitterStart);

    // Uses the panel height from whichever pass ran last; a 4095 panel gives a findings list 3295
    // high.
    g.findingsList.height = g.monitorPanel.height - 800;
    g.checkRowTop = g.findingsList.top + g.findingsList.height + 65;
    g.intervalComboTop = g.findingsList.top + g.findingsList.height + 55;
    return g;
}

int SplitterReleaseTop(int top, int outerHeight) {
    if (top <= kSplitterFloor) top = kSplitterFloor;
    const int ceiling = outerHeight - kSplitterCeilingFromOuter;
    // The ceiling is applied after the floor, so it wins when the two cross: an outer height of
    // 5000 gives a ceiling of 1000, and any top returns 1000.
    if (top >= ceiling) top = ceiling;
    return top;
}

}  // namespace zelvarin
