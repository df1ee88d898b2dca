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

namespace form1design {
// Where the window's parts sit at design; the layout moves only what follows the size.
inline constexpr int kSplitterStart = 4355;  // PicMove's top when the program starts
inline constexpr int kSplitterHeight = 40;
inline constexpr int kSplitterFloor = 2100;
inline constexpr int kSplitterCeilingFromOuter = 4000;  // outer height minus this
inline constexpr int kMonitorPanelMin = 800;            // Picture2 at or below this resets S

inline constexpr TwipRect kShape1{60, 120, 4330, 0};
inline constexpr TwipRect kListView1{120, 300, 4210, 0};
inline constexpr TwipRect kPicture1{120, 0, 4210, 2400};
inline constexpr int kRightLeft = 4470;  // Shape2, PicMove and Shape3
inline constexpr int kShape2Top = 120;
inline constexpr int kListView2Left = 4525;
inline constexpr int kListView2Top = 300;
inline constexpr int kListView3Left = 45;  // inside Picture2
inline constexpr int kListView3Top = 420;  // inside Picture2
}  // namespace form1design

struct Form1Geometry {
    int splitterTop = 0;  // S after the layout: back at 4355 when the monitor panel got too small
    TwipRect Shape1, Picture1, ListView1;
    TwipRect Shape2, ListView2, PicMove, Shape3, Picture2;
    TwipRect ListView3;   // inside Picture2
    int checkRowTop = 0;  // Check4, Check5, Check6 and Command5, inside Picture2
    int combo1Top = 0;    // inside Picture2
};

// The pixel rectangle of a twip rectangle; edges are rounded, so neighbours stay flush.
QRect ToPixels(const TwipRect& r);

// The layout for a client area of w × h twips with the splitter's top at s.
Form1Geometry ComputeForm1Layout(int w, int h, int s);

// The splitter's top after the button is released over it at `top`, for a window whose
// outer height is `outerHeight` twips.
int SplitterReleaseTop(int top, int outerHeight);

}  // namespace zelvarin
