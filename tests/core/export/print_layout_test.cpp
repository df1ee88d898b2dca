/*
 * Tests LayOutPrintList, which turns a list of columns and rows into pages of drawing operations
 * (fills, outlines, texts, icons) in device units. It works from the page size, the resolution and
 * a function that measures text. The helpers build a monitor-like list with a title and three
 * columns, and a fixed-width measure so every text width is a known multiple of its length.
 * Further helpers pick the operations of one kind or font from a page, in drawing order. The tests
 * check the geometry, page breaks and numbers, text shortening, alignment, scaling with the
 * resolution, and failures.
 */
#include "core/export/print_layout.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

#include <vector>

using namespace zelvarin;

namespace {

// At 1440 dots per inch a device unit is a twip, so the numbers below are the twips of the
// page geometry: PX = PY = 15, ROWH = 255, PAD = 75, ICON 240, FOOT = PH - 1020.
constexpr double kWidth = 12000;
constexpr double kHeight = 15900;
// Width, height and two resolutions, as the zero-resolution and half-size cases below also give
// them.
const PrintPageMetrics kPage{kWidth, kHeight, 1440, 1440};

// A fixed-width measure: 100 a character (Bold 110, Title 150), 200 high (Title 300), scaled
// to the device's units.
PrintTextMeasure FixedMeasure(double unitsPerTwip = 1) {
    // Widths grow linearly with text.size(), which counts UTF-16 units, so a surrogate pair costs
    // two characters.
    return [unitsPerTwip](const QString& text, PrintFont font) {
        const double perChar = font == PrintFont::Title ? 150 : font == PrintFont::Bold ? 110 : 100;
        const double height = font == PrintFont::Title ? 300 : 200;
        return QSizeF(perChar * double(text.size()) * unitsPerTwip, height * unitsPerTwip);
    };
}

// 40 + 125 + 555 screen pixels: 600 + 1875 + 8325 = 10800 twips, 90% of the page, so
// SCALE = 1 and the cells are 600, 1875 and 8325 wide, starting at LEFT = 300.
PrintList MonitorLikeList(int rows, const QString& title = QStringLiteral("Zelvarin分析结果")) {
    PrintList list;
    list.title = title;
    list.columns = {{QString(), 40, PrintAlign::Left},
                    {QStringLiteral("时间"), 125, PrintAlign::Left},
                    {QStringLiteral("内容"), 555, PrintAlign::Left}};
    // Each row carries icon 4 and three texts: an empty first cell, a stamp whose seconds wrap at
    // 60, and "发现" with the row's index. PageBreaksAndNumbers uses that index to find each page's
    // first row.
    for (int i = 0; i < rows; ++i)
        list.rows.push_back({{QString(), QStringLiteral("2024-03-07；09:05:%1").arg(i % 60),
                              QStringLiteral("发现%1").arg(i)},
                             4});
    return list;
}

// Keeps, in drawing order, those operations of a page that hold type Op.
template <typename Op>
std::vector<Op> OpsOf(const PrintPage& page) {
    std::vector<Op> found;
    for (const PrintOp& op : page.ops)
        if (const Op* o = std::get_if<Op>(&op)) found.push_back(*o);
    return found;
}

std::vector<PrintText> TextsIn(const PrintPage& page, PrintFont font) {
    std::vector<PrintText> found;
    for (const PrintText& t : OpsOf<PrintText>(page))
        if (t.font == font) found.push_back(t);
    return found;
}

// Builds a rectangle from its two corners, so the expectations read as left, top, right, bottom.
QRectF Box(double x1, double y1, double x2, double y2) {
    return QRectF(QPointF(x1, y1), QPointF(x2, y2));
}

}  // namespace

TEST(PrintLayout, EmptyListIsOnePageWithTitleRaisedHeaderAndNumberOne) {
    const PrintLayoutResult r = LayOutPrintList(MonitorLikeList(0), kPage, FixedMeasure());
    ASSERT_TRUE(r.ok());
    const PrintGeometry& g = r.layout.geometry;
    EXPECT_EQ(g.pixelX, 15);
    EXPECT_EQ(g.rowHeight, 255);
    EXPECT_EQ(g.pad, 75);
    EXPECT_EQ(g.left, 300);
    EXPECT_DOUBLE_EQ(g.scale, 1.0);
    EXPECT_EQ(g.top, 600) << "twice the 12 pt title's height";
    EXPECT_EQ(g.foot, kHeight - 1020);
    ASSERT_EQ(r.layout.pages.size(), 1u);
    const PrintPage& page = r.layout.pages[0];

    // 12 characters at 150, centred on the page, at the top.
    const auto titles = TextsIn(page, PrintFont::Title);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].text, QStringLiteral("Zelvarin分析结果"));
    // The title is 12 characters at 150, so 1800 wide. Centred on 12000 it starts at (12000 -
    // 1800) / 2 = 5100, and it is 300 high from the title measure.
    EXPECT_EQ(titles[0].rect, QRectF(5100, 0, 1800, 300));

    // Each header cell: shadow, light top-left, shadow, face, each over the previous.
    const auto fills = OpsOf<PrintFill>(page);
    // Four fills for each of the three header cells.
    ASSERT_EQ(fills.size(), 12u);
    // The header row spans from TOP 600 to 600 + ROWH = 855. The light fill stops one pixel (15)
    // short on the right, the second shadow starts one pixel in, and the face is one pixel in on
    // every side.
    EXPECT_EQ(fills[0].rect, Box(300, 600, 900, 855));
    EXPECT_EQ(fills[0].color, kPrintHeaderShadow);
    EXPECT_EQ(fills[1].rect, Box(300, 600, 885, 855));
    EXPECT_EQ(fills[1].color, QColor(245, 245, 245));
    EXPECT_EQ(fills[2].rect, Box(315, 615, 900, 855));
    EXPECT_EQ(fills[3].rect, Box(315, 615, 885, 840));
    EXPECT_EQ(fills[3].color, kPrintHeaderFace);
    EXPECT_EQ(fills[4].rect, Box(900, 600, 2775, 855)) << "the second cell starts at RIGHT";
    EXPECT_EQ(fills[8].rect.right(), 11100) << "90% of the page from LEFT";

    const auto headers = TextsIn(page, PrintFont::Bold);
    ASSERT_EQ(headers.size(), 3u);
    // Left aligned: X + PAD; centred vertically, then one pixel lower.
    EXPECT_EQ(headers[1].text, QStringLiteral("时间"));
    // Here x = 900 + 75, and y = 600 + 27.5 + 15 = 642.5.
    EXPECT_EQ(headers[1].rect.topLeft(), QPointF(975, 600 + (255 - 200) / 2.0 + 15));

    // With no rows there are no outlines.
    EXPECT_TRUE(OpsOf<PrintOutline>(page).empty());
    const auto numbers = TextsIn(page, PrintFont::Normal);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].text, QStringLiteral("第1页"));
    // "第1页" is three characters, 300 wide, centred on 6000, half the page width.
    EXPECT_EQ(numbers[0].rect.topLeft(), QPointF(6000 - 150, kHeight - 1020));
}

TEST(PrintLayout, WithoutTitleTheHeaderRowStartsAtTheTop) {
    const PrintLayoutResult r = LayOutPrintList(MonitorLikeList(60, {}), kPage, FixedMeasure());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.layout.geometry.top, 0);
    for (const PrintPage& page : r.layout.pages)
        EXPECT_TRUE(TextsIn(page, PrintFont::Title).empty());
    // Without a title the header fills start at 0 and the first row's outlines one row lower, at
    // 255. The second page's rows also start at 0.
    EXPECT_EQ(OpsOf<PrintFill>(r.layout.pages[0])[0].rect.top(), 0);
    EXPECT_EQ(OpsOf<PrintOutline>(r.layout.pages[0])[0].rect.top(), 255);
    ASSERT_EQ(r.layout.pages.size(), 2u);
    EXPECT_EQ(OpsOf<PrintOutline>(r.layout.pages[1])[0].rect.top(), 0);
}

// With the title, TOP = 600 and the break comes when PH - 5 ROWH = 14625 < ROWBOTTOM.
// Page 1: rows at 855, 1110, ...; the 55th ends at 14880 = FOOT. The 55th's upper
// neighbour ends exactly at 14625 (stays), the 56th's at 14880 (breaks). Later pages
// start at TOP and hold 56 rows.
TEST(PrintLayout, PageBreaksAndNumbers) {
    struct Case {
        int rows;
        std::vector<int> perPage;
    };
    // With the title, page 1 holds 55 rows and each later page 56. So 56 rows spill one row onto a
    // second page, and 112 spill one onto a third.
    const Case cases[] = {
        {1, {1}}, {55, {55}}, {56, {55, 1}}, {111, {55, 56}}, {112, {55, 56, 1}},
    };
    for (const Case& c : cases) {
        const PrintLayoutResult r = LayOutPrintList(MonitorLikeList(c.rows), kPage, FixedMeasure());
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.layout.pages.size(), c.perPage.size()) << c.rows << " rows";
        int row = 0;
        for (std::size_t p = 0; p < c.perPage.size(); ++p) {
            const PrintPage& page = r.layout.pages[p];
            const auto outlines = OpsOf<PrintOutline>(page);
            ASSERT_EQ(outlines.size(), 3u * std::size_t(c.perPage[p]))
                << c.rows << " rows, page " << p + 1;
            // Rows start below the header at 855 on page 1. Later pages have no header and start
            // at TOP = 600.
            EXPECT_EQ(outlines.front().rect.top(), p == 0 ? 855 : 600);
            EXPECT_LE(outlines.back().rect.bottom(), kHeight - 1020) << "no row below FOOT";
            // The rows in list order, across pages.
            const auto cells = TextsIn(page, PrintFont::Normal);
            // The third Normal text is the content cell of the page's first row, after its empty
            // first cell and its stamp.
            EXPECT_EQ(cells[2].text, QStringLiteral("发现%1").arg(row));
            row += c.perPage[p];
            // The page's own number closes every page, at FOOT.
            const auto* number = std::get_if<PrintText>(&page.ops.back());
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->text, PrintPageNumberText(int(p) + 1));
            EXPECT_EQ(number->rect.top(), kHeight - 1020);
            if (p > 0) {
                EXPECT_TRUE(OpsOf<PrintFill>(page).empty()) << "header row on page 1 only";
                EXPECT_TRUE(TextsIn(page, PrintFont::Bold).empty());
                EXPECT_TRUE(TextsIn(page, PrintFont::Title).empty());
            }
        }
    }
}

// Column 1 is 1875 wide, so its text must be narrower than 1875 - PAD = 1800: at most 17
// characters whole; a longer text keeps 14 and gets "...". Column 0 (600) holds the icon:
// room 600 - 75 - 240 = 285 with it, 525 without.
TEST(PrintLayout, CellTextsAreShortenedToFitTheirCells) {
    struct Case {
        const char* what;
        int column;
        QString text;
        bool icon;
        QString shown;
    };
    // Column 1's room is 1800, and a text must be strictly narrower than that. 17 characters
    // (1700) fit, but 18 (1800) do not. A longer text keeps 14 characters plus "..." (1700), since
    // 15 plus "..." would again be 1800. The Chinese case has 23 characters and keeps
    // "滥用IP:192.168.0". In the surrogate case the pair sits at units 14 and 15; cutting after 14
    // would split it, so the cut falls after the 13 A's.
    const Case cases[] = {
        {"fits", 1, "ABCDEFGHIJKLMNOPQ", false, "ABCDEFGHIJKLMNOPQ"},
        {"as wide as the room: cut", 1, "ABCDEFGHIJKLMNOPQR", false, "ABCDEFGHIJKLMN..."},
        {"finding text", 2, QStringLiteral("00-0A-E4-20-53-57滥用IP:192.168.0.5;此IP未分配"), false,
         QStringLiteral("00-0A-E4-20-53-57滥用IP:192.168.0.5;此IP未分配")},
        {"Chinese cut", 1, QStringLiteral("滥用IP:192.168.0.5;此IP未分配"), false,
         QStringLiteral("滥用IP:192.168.0...")},
        {"a surrogate pair goes whole", 1, QStringLiteral("AAAAAAAAAAAAA😀BBBB"), false,
         "AAAAAAAAAAAAA..."},
        {"first column without icon", 0, "ABCDEF", false, "AB..."},
        {"first column with icon", 0, "AB", true, "AB"},
        {"every character lost", 0, "ABC", true, "..."},
        {"empty", 2, "", false, ""},
    };
    // Column 0 has room 525 without the icon, so "ABCDEF" (600) keeps two characters plus "..."
    // (500). With the icon the room is 285: "AB" (200) fits, "ABC" (300) does not, and the result
    // is "..." alone even though it is not narrower than the room.
    for (const Case& c : cases) {
        PrintList list = MonitorLikeList(0);
        PrintRow row;
        row.texts = QStringList(3);
        row.texts[c.column] = c.text;
        if (c.icon) row.icon = 4;
        list.rows.push_back(row);
        const PrintLayoutResult r = LayOutPrintList(list, kPage, FixedMeasure());
        ASSERT_TRUE(r.ok());
        const auto cells = TextsIn(r.layout.pages[0], PrintFont::Normal);
        ASSERT_EQ(cells.size(), 4u);  // three cells and the page number
        const PrintText& cell = cells[std::size_t(c.column)];
        EXPECT_EQ(cell.text, c.shown) << c.what;
        // Only where some character was kept must the text end inside its cell. "..." alone after
        // the icon starts at 615 and would end at 915, past the cell's right edge at 900.
        if (c.shown.endsWith("...") && c.shown.size() > 3) {
            EXPECT_LT(cell.rect.right(), cell.cell.right()) << c.what;
        }
    }
}

TEST(PrintLayout, AlignmentIconAndOutlines) {
    PrintList list = MonitorLikeList(1);
    list.columns[1].align = PrintAlign::Right;
    list.columns[2].align = PrintAlign::Center;
    list.rows[0].texts = QStringList{"AB", "ABC", "ABCD"};
    const PrintLayoutResult r = LayOutPrintList(list, kPage, FixedMeasure());
    ASSERT_TRUE(r.ok());
    const PrintPage& page = r.layout.pages[0];
    const auto cells = TextsIn(page, PrintFont::Normal);
    // Row 1 starts at 855. A text 200 high in a 255 row is centred (27.5) and then dropped one
    // pixel (15).
    const double rowTop = 855, textTop = rowTop + (255 - 200) / 2.0 + 15;
    // LEFT 300 plus icon 240 plus PAD 75 gives 615.
    EXPECT_EQ(cells[0].rect.topLeft(), QPointF(300 + 240 + 75, textTop)) << "after the icon";
    // "ABC" is 300 wide: the cell's right edge 2775 minus PAD minus 300 gives 2400.
    EXPECT_EQ(cells[1].rect.topLeft(), QPointF(900 + (1875 - 300) - 75, textTop)) << "right";
    // "ABCD" (400) centred in 8325 gives 2775 + 3962.5 = 6737.5.
    EXPECT_EQ(cells[2].rect.topLeft(), QPointF(2775 + (8325 - 400) / 2.0, textTop)) << "centre";

    // The icon first, at one pixel in and half a pixel down, 16 pixels square; then the
    // outlines in colour 1, the next cell's drawn over the icon's overhang.
    std::size_t iconAt = page.ops.size(), firstOutlineAt = page.ops.size();
    // Walking backwards leaves each index at the first operation of its kind.
    for (std::size_t i = page.ops.size(); i-- > 0;) {
        if (std::holds_alternative<PrintIcon>(page.ops[i])) iconAt = i;
        if (std::holds_alternative<PrintOutline>(page.ops[i])) firstOutlineAt = i;
    }
    ASSERT_LT(iconAt, firstOutlineAt);
    const PrintIcon& icon = std::get<PrintIcon>(page.ops[iconAt]);
    EXPECT_EQ(icon.icon, 4);
    EXPECT_EQ(icon.rect, QRectF(315, rowTop + 7.5, 240, 240));
    const auto outlines = OpsOf<PrintOutline>(page);
    EXPECT_EQ(outlines[0].rect, Box(300, 855, 900, 1110));
    EXPECT_EQ(outlines[0].color, QColor(1, 0, 0));
    // The last cell's outline ends at 11100, which is LEFT plus the 10800 of the scaled columns.
    EXPECT_EQ(outlines[2].rect, Box(2775, 855, 11100, 1110));
}

TEST(PrintLayout, DeviceUnitsFollowTheResolution) {
    const PrintList list = MonitorLikeList(70);
    const PrintLayoutResult twips = LayOutPrintList(list, kPage, FixedMeasure());
    // Half the resolution, half the page and a measure giving half the size must make every
    // operation's rectangle exactly half. That shows no length is fixed in twips. 70 rows make two
    // pages here.
    const PrintLayoutResult half =
        LayOutPrintList(list, {kWidth / 2, kHeight / 2, 720, 720}, FixedMeasure(0.5));
    ASSERT_TRUE(twips.ok() && half.ok());
    ASSERT_EQ(half.layout.pages.size(), twips.layout.pages.size());
    for (std::size_t p = 0; p < twips.layout.pages.size(); ++p) {
        const auto& a = twips.layout.pages[p].ops;
        const auto& b = half.layout.pages[p].ops;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Every operation kind has a rect, so one generic lambda reads it from any
            // alternative.
            const QRectF ra = std::visit([](const auto& op) { return op.rect; }, a[i]);
            const QRectF rb = std::visit([](const auto& op) { return op.rect; }, b[i]);
            EXPECT_EQ(rb, QRectF(ra.topLeft() / 2, ra.size() / 2)) << "page " << p << " op " << i;
        }
    }
}

TEST(PrintLayout, NothingToScaleToOrNoPageIsAFailure) {
    struct Case {
        const char* what;
        std::vector<PrintColumn> columns;
        PrintPageMetrics page;
        int number;
    };
    // Zero columns, or columns all zero wide, leave nothing to scale to. Zero resolution or zero
    // page height leave no usable page. Each case must fail with its own number and produce no
    // pages.
    const Case cases[] = {
        {"no columns", {}, kPage, kPrintErrNoColumns},
        {"every column zero wide",
         {{"A", 0, PrintAlign::Left}, {"B", 0, PrintAlign::Left}},
         kPage,
         kPrintErrNoColumns},
        {"no resolution", {{"A", 10, PrintAlign::Left}}, {kWidth, kHeight, 0, 0}, kPrintErrBadPage},
        {"no page height",
         {{"A", 10, PrintAlign::Left}},
         {kWidth, 0, 1440, 1440},
         kPrintErrBadPage},
    };
    for (const Case& c : cases) {
        PrintList list = MonitorLikeList(3);
        list.columns = c.columns;
        const PrintLayoutResult r = LayOutPrintList(list, c.page, FixedMeasure());
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.failure->number, c.number) << c.what;
        EXPECT_TRUE(r.layout.pages.empty()) << c.what;
    }
}

TEST(PrintLayout, FailureBoxText) {
    // The message joins a fixed first line, a blank line, the error number and the description,
    // all with CRLFs.
    EXPECT_EQ(PrintFailureMessage({42, "Printer error"}),
              QStringLiteral("gPrintListView() failed with the following error:-\r\n\r\n"
                             "Error Number: 42\r\nDescription:Printer error"));
    // MakePrintFailure supplies the number and its description; the expected text gives 9403 for
    // no default printer installed.
    EXPECT_EQ(PrintFailureMessage(MakePrintFailure(kPrintErrNoPrinter)),
              QStringLiteral("gPrintListView() failed with the following error:-\r\n\r\n"
                             "Error Number: 9403\r\nDescription:没有安装默认打印机"));
}
