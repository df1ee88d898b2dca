#include "core/layout/form1_layout_math.h"

#include "core/layout/twips.h"

#include <algorithm>

namespace zelvarin {

namespace {

using namespace form1design;

// Filing list, splitter and monitor panel: everything that hangs on the splitter.
void LayOutRightBlock(Form1Geometry& g, int w, int h, int s) {
    g.Shape2 = {kRightLeft, kShape2Top, w - 4550, s - 150};
    g.ListView2 = {kListView2Left, kListView2Top, w - 4660, g.Shape2.height - 210};
    g.PicMove = {kRightLeft, s, g.Shape2.width, kSplitterHeight};
    g.Shape3 = {kRightLeft, s + 40, g.Shape2.width, h - s - 45 - 450};
    g.Picture2 = {g.Shape3.left + 15, g.Shape3.top + 45, g.Shape3.width - 25, g.Shape3.height - 55};
    g.ListView3.left = kListView3Left;
    g.ListView3.top = kListView3Top;
    g.ListView3.width = g.ListView2.width;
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

Form1Geometry ComputeForm1Layout(int w, int h, int s) {
    Form1Geometry g;
    g.Shape1 = kShape1;
    g.Shape1.height = h - 600;
    g.Picture1 = kPicture1;
    g.Picture1.top = h - 2930;
    g.ListView1 = kListView1;
    g.ListView1.height = h - 3300;

    LayOutRightBlock(g, w, h, s);
    // A monitor panel too small for its list and controls: the splitter goes home, once.
    if (g.Picture2.height <= kMonitorPanelMin) LayOutRightBlock(g, w, h, kSplitterStart);

    g.ListView3.height = g.Picture2.height - 800;
    g.checkRowTop = g.ListView3.top + g.ListView3.height + 65;
    g.combo1Top = g.ListView3.top + g.ListView3.height + 55;
    return g;
}

int SplitterReleaseTop(int top, int outerHeight) {
    if (top <= kSplitterFloor) top = kSplitterFloor;
    const int ceiling = outerHeight - kSplitterCeilingFromOuter;
    if (top >= ceiling) top = ceiling;
    return top;
}

}  // namespace zelvarin
