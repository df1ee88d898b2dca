/*
 * Checks the tooltip of a scan row in three forms. The title carries the address. The plain text
 * joins the other fields with CR LF and a tab. The HTML bolds the title, turns each break into
 * <br> and each tab into four &nbsp;.
 */
#include "core/lists/row_tip.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

TEST(RowTip, TitleTextAndEscapedHtml) {
    const struct {
        ScanRow row;
        QString title;
        QString text;
        QString html;
    } cases[] = {
        {{"1", "192.168.0.5", "00-0A-E4-20-53-57", "WS01", "WORKGROUP"},
         "IP地址：192.168.0.5",
         "MAC地址：00-0A-E4-20-53-57\r\n\t计算机名：WS01\r\n\t工作组名：WORKGROUP",
         "<p style='white-space:pre'><b>IP地址：192.168.0.5</b><br>MAC地址：00-0A-E4-20-53-57<br>"
         "&nbsp;&nbsp;&nbsp;&nbsp;计算机名：WS01<br>&nbsp;&nbsp;&nbsp;&nbsp;工作组名：WORKGROUP</"
         "p>"},
        // A silent row: the marker, and the labels with nothing after them.
        {SilentRow("192.168.0.6"), "IP地址：192.168.0.6",
         "MAC地址：IP无响应\r\n\t计算机名：\r\n\t工作组名：",
         "<p style='white-space:pre'><b>IP地址：192.168.0.6</b><br>MAC地址：IP无响应<br>"
         "&nbsp;&nbsp;&nbsp;&nbsp;计算机名：<br>&nbsp;&nbsp;&nbsp;&nbsp;工作组名：</p>"},
        // Names from the network are text, never markup.
        {{"2", "10.0.0.1", "00-00-00-00-00-01", "<b>x", "a&b"},
         "IP地址：10.0.0.1",
         "MAC地址：00-00-00-00-00-01\r\n\t计算机名：<b>x\r\n\t工作组名：a&b",
         "<p style='white-space:pre'><b>IP地址：10.0.0.1</b><br>MAC地址：00-00-00-00-00-01<br>"
         "&nbsp;&nbsp;&nbsp;&nbsp;计算机名：&lt;b&gt;x<br>&nbsp;&nbsp;&nbsp;&nbsp;工作组名：a&amp;"
         "b</p>"},
    };
    // The third case shows the title and plain text keeping a name's < and & as they are, while
    // only the HTML form escapes them into entities.
    for (const auto& c : cases) {
        EXPECT_EQ(RowTipTitle(c.row), c.title);
        EXPECT_EQ(RowTipText(c.row), c.text);
        EXPECT_EQ(RowTipHtml(c.row), c.html);
    }
}
