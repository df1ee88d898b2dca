/*
 * Checks the main window geometry that ComputeMainWindowLayout derives in twips from the window
 * size and the splitter top. It also checks the bounds SplitterReleaseTop puts on a dragged
 * splitter, and how ToPixels rounds rectangles. Each expected figure is written as an offset from
 * the width, the height or the splitter top, so the expectations show which edge each part
 * follows.
 */
#include "core/layout/main_window_layout.h"

#include <gtest/gtest.h>

using namespace zelvarin;

namespace {
// At the 15 twips per pixel that this note and the one in SplitterRelease both imply, 11790 / 15 =
// 786; kH is the design height.
constexpr int kW = 11790;  // 786 pixels
constexpr int kH = 7500;
}  // namespace

TEST(MainWindowLayout, FiguresOfTheDesignSize) {
    const MainWindowGeometry g = ComputeMainWindowLayout(kW, kH, 4355);
    EXPECT_EQ(g.splitterTop, 4355);
    EXPECT_EQ(g.scanFrame.height, kH - 600);
    EXPECT_EQ(g.scanPanel.top, kH - 2930);
    EXPECT_EQ(g.scanList.height, kH - 3300);
    EXPECT_EQ(g.filingFrame.width, kW - 4550);
    EXPECT_EQ(g.filingFrame.height, 4355 - 150);
    // The filing list ends 360 twips above the splitter top: 4355 - 150 - 210 = 3995.
    EXPECT_EQ(g.filingList, (TwipRect{4525, 300, kW - 4660, 4355 - 150 - 210}));
    EXPECT_EQ(g.splitter, (TwipRect{4470, 4355, kW - 4550, 40}));
    EXPECT_EQ(g.findingsFrame, (TwipRect{4470, 4395, kW - 4550, kH - 4355 - 45 - 450}));
    EXPECT_EQ(g.monitorPanel, (TwipRect{4485, 4440, kW - 4550 - 25, kH - 4355 - 495 - 55}));
    EXPECT_EQ(g.findingsList, (TwipRect{45, 420, kW - 4660, g.monitorPanel.height - 800}));
    EXPECT_EQ(g.checkRowTop, 420 + g.findingsList.height + 65);
    EXPECT_EQ(g.intervalComboTop, 420 + g.findingsList.height + 55);
}

TEST(MainWindowLayout, SplitterAtTheTopLeavesTheFilingList1740) {
    const MainWindowGeometry g = ComputeMainWindowLayout(kW, kH, 2100);
    EXPECT_EQ(g.filingList.height, 1740);
    EXPECT_EQ(g.splitterTop, 2100);
}

// With s = kH - 1351 the monitor panel is 801 high and the splitter stays. At kH - 1350 it is
// exactly 800 and the splitter returns to 4355, so the limit includes 800.
TEST(MainWindowLayout, MonitorPanelOf800OrLessSendsTheSplitterHome) {
    // The monitor panel's height is h - s - 550.
    const struct {
        int s;
        int expected;
    } cases[] = {{kH - 1351, kH - 1351}, {kH - 1350, 4355}, {kH - 500, 4355}};
    for (const auto& c : cases) {
        const MainWindowGeometry g = ComputeMainWindowLayout(kW, kH, c.s);
        EXPECT_EQ(g.splitterTop, c.expected) << c.s;
        EXPECT_EQ(g.splitter.top, c.expected) << c.s;
        EXPECT_EQ(g.filingList.height, c.expected - 360) << c.s;
        EXPECT_EQ(g.findingsList.height, kH - c.expected - 550 - 800) << c.s;
    }
    // Once only: a window too small even for 4355 keeps it and its lists shrink to nothing.
    const MainWindowGeometry tiny = ComputeMainWindowLayout(kW, 5000, 4600);
    EXPECT_EQ(tiny.splitterTop, 4355);
    EXPECT_LT(tiny.findingsList.height, 0);
    EXPECT_TRUE(ToPixels(tiny.findingsList).isEmpty());
}

TEST(MainWindowLayout, SplitterRelease) {
    const int outer = 7875;  // 525 pixels: ceiling 3875
    // The cases show a floor of 2100 and a ceiling of outer - 4000. The floor is applied first, so
    // for outer 5900 the ceiling of 1900 wins over the floor.
    const struct {
        int top;
        int outer;
        int expected;
    } cases[] = {{-600, outer, 2100},  {2100, outer, 2100}, {2101, outer, 2101},
                 {3874, outer, 3874},  {3875, outer, 3875}, {9000, outer, 3875},
                 {1000, 5900, 1900},  // floor first, then the ceiling of a small window
                 {12000, 15000, 11000}};
    for (const auto& c : cases)
        EXPECT_EQ(SplitterReleaseTop(c.top, c.outer), c.expected) << c.top << " " << c.outer;
}

TEST(MainWindowLayout, PixelEdgesAreRoundedSoNeighboursMeet) {
    // Each edge is rounded on its own: left 4470 / 15 = 298 and right 11710 / 15 ≈ 780.7 becomes
    // 781, giving width 483; top ≈ 290.3 becomes 290 and bottom 293 gives height 3.
    EXPECT_EQ(ToPixels({4470, 4355, 7240, 40}), QRect(298, 290, 483, 3));
    // Two parts that meet in twips meet in pixels.
    const QRect upper = ToPixels({0, 100, 10, 4255});
    const QRect lower = ToPixels({0, 4355, 10, 40});
    EXPECT_EQ(upper.bottom() + 1, lower.top());
}
