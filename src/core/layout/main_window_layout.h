#pragma once

#include <QRect>

namespace zelvarin {

// Main-window geometry in twips, client-area coordinates unless noted.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipRect&) const = default;
};

namespace window_design {
// Where the window's parts sit at design; the layout moves only what follows the size.
inline constexpr int kSplitterStart = 4355;  // the splitter's top when the program starts
inline constexpr int kSplitterHeight = 40;
inline constexpr int kSplitterFloor = 2100;
inline constexpr int kSplitterCeilingFromOuter = 4000;  // outer height minus this
inline constexpr int kMonitorPanelMin = 800;            // a monitor panel this low resets S

inline constexpr TwipRect kScanFrame{60, 120, 4330, 0};
inline constexpr TwipRect kScanList{120, 300, 4210, 0};
inline constexpr TwipRect kScanPanel{120, 0, 4210, 2400};
inline constexpr int kRightLeft = 4470;  // filing frame, splitter and findings frame
inline constexpr int kFilingFrameTop = 120;
inline constexpr int kFilingListLeft = 4525;
inline constexpr int kFilingListTop = 300;
inline constexpr int kFindingsListLeft = 45;  // inside the monitor panel
inline constexpr int kFindingsListTop = 420;  // inside the monitor panel
}  // namespace window_design

struct MainWindowGeometry {
    int splitterTop = 0;  // S after the layout: back at 4355 when the monitor panel got too small
    TwipRect scanFrame, scanPanel, scanList;
    TwipRect filingFrame, filingList, splitter, findingsFrame, monitorPanel;
    TwipRect findingsList;  // inside the monitor panel
    // The row of check boxes and the about button under the findings list, inside the
    // monitor panel; the interval list sits 10 twips higher.
    int checkRowTop = 0;
    int intervalComboTop = 0;
};

// The pixel rectangle of a twip rectangle; edges are rounded, so neighbours stay flush.
QRect ToPixels(const TwipRect& r);

// The layout for a client area of w × h twips with the splitter's top at s.
MainWindowGeometry ComputeMainWindowLayout(int w, int h, int s);

// The splitter's top after the button is released over it at `top`, for a window whose
// outer height is `outerHeight` twips.
int SplitterReleaseTop(int top, int outerHeight);

}  // namespace zelvarin
