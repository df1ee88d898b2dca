/*
 * Tests the findings reports byte for byte: the tab-separated text report and the HTML page. Both
 * are encoded in code page 936 with CRLF line ends and are built from the monitor list's rows
 * through MonitorReportTable. The tests also cover HTML escaping, text that code page 936 cannot
 * hold, and saving over an existing file or into a folder that does not exist.
 */
#include "core/export/findings_report.h"

#include "common/qt_gtest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

// Two findings as the monitor list shows them, and their code page 936 bytes.
const QVector<MonitorRow> kTwoFindings = {
    {"2004-10-7；9:45:03", "00-0A-E4-20-53-57滥用IP:192.168.0.5;此IP应属于00-0A-E4-20-53-58"},
    {"2004-10-7；9:45:03", "00-0A-E4-20-53-57滥用IP:192.168.0.5;此MAC未备案,属于私接入网"},
};
// The literal is split wherever a hex escape is followed by a hex digit ("9" here, "00-0A" in
// kFinding1). A hex escape takes every hex digit after it, so without the split the bytes would
// change.
const QByteArray kStamp =
    "2004-10-7\xA3\xBB"
    "9:45:03";
const QByteArray kFinding1 =
    "00-0A-E4-20-53-57\xC0\xC4\xD3\xC3IP:192.168.0.5;\xB4\xCBIP\xD3\xA6\xCA\xF4\xD3\xDA"
    "00-0A-E4-20-53-58";
const QByteArray kFinding2 =
    "00-0A-E4-20-53-57\xC0\xC4\xD3\xC3IP:192.168.0.5;\xB4\xCBMAC\xCE\xB4\xB1\xB8\xB0\xB8,"
    "\xCA\xF4\xD3\xDA\xCB\xBD\xBD\xD3\xC8\xEB\xCD\xF8";
const QByteArray kTime = "\xCA\xB1\xBC\xE4";                    // 时间
const QByteArray kResult = "\xB7\xD6\xCE\xF6\xBD\xE1\xB9\xFB";  // 分析结果

// This is the fixed HTML preamble every page must begin with, byte for byte, with CRLF line ends.
// The title, the banner and the two column headers carry the encoded words.
QByteArray HtmlBefore() {
    return "<HTML><HEAD><meta charset=\"gb2312\"><TITLE>Zelvarin" + kResult +
           "</TITLE></HEAD>\r\n"
           "<meta name=\"GENERATEDBY\" content=\" [KVO] ADO Recordset Export Class \">\r\n"
           "<meta name=\"GENERATEDINFO\" content = \" https://zelvarin.invalid/ \">\r\n"
           "<BODY BGCOLOR= \"FFFFFF\" Text = \"111111\">\r\n"
           "<TABLE BORDER= \"0\" CellPadding = \"0\" CellSpacing = \"5\" BODERCOLOR = 111111 "
           "BGCOLOR = \"FFFFEF\" Width = \"100%\">\r\n"
           "<TR><TD WIDTH=\"100%\" COLSPAN=\"4\" BGCOLOR=\"800000\">\r\n"
           "<FONT COLOR = \"FFFFFF\"FACE=Tahoma SIZE=\"5\"><B>Zelvarin" +
           kResult +
           "</B></FONT></TD></TR>\r\n"
           "\r\n"
           "<!-- Database Headers are are listed below -->\r\n"
           "\r\n"
           "     <TR>\r\n"
           "          <TD BGCOLOR=FFFFEF><B>\r\n"
           "          <FONT COLOR=111111\" FACE=\"Tahoma\" SIZE=\"3\">" +
           kTime +
           "</FONT></B></TD>\r\n"
           "          <TD BGCOLOR=FFFFEF><B>\r\n"
           "          <FONT COLOR=111111\" FACE=\"Tahoma\" SIZE=\"3\">" +
           kResult +
           "</FONT></B></TD>\r\n"
           "     </TR>\r\n"
           "\r\n"
           "<!-- Database Records are are listed below -->\r\n"
           "\r\n";
}
// The closing tags, which are expected even when there are no rows.
const QByteArray kHtmlAfter = "</TABLE></BODY></HTML>\r\n";

// A file that cannot be opened reads as a marker rather than as empty bytes, so it can never pass
// for an empty report.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(TxtReport, ExactBytes) {
    // The header line is time, four tabs and result, followed by a blank line.
    const QByteArray header = kTime + "\t\t\t\t" + kResult + "\r\n\r\n";
    // Each row is stamp, tab, finding, and one more tab before its CRLF.
    EXPECT_EQ(TxtReport(MonitorReportTable(kTwoFindings)).bytes,
              header + kStamp + "\t" + kFinding1 + "\t\r\n" + kStamp + "\t" + kFinding2 + "\t\r\n");
    // With no rows, only the header is left.
    EXPECT_EQ(TxtReport(MonitorReportTable({})).bytes, header);
    // Passing false leaves the header out and the rows unchanged.
    EXPECT_EQ(TxtReport(MonitorReportTable(kTwoFindings), false).bytes,
              kStamp + "\t" + kFinding1 + "\t\r\n" + kStamp + "\t" + kFinding2 + "\t\r\n");
    // Three reported columns: TAB TAB after each header but the last, TAB TAB before it.
    EXPECT_EQ(TxtReport({{"a", "b", "c"}, {{"1", "2", "3"}}}).bytes,
              "a\t\tb\t\t\t\tc\r\n\r\n1\t2\t3\t\r\n");
}

TEST(HtmlReport, ExactBytes) {
    // Each row is an indented TR holding one indented TD per column, each on its own CRLF line.
    const QByteArray rows = "  <TR>\r\n    <TD>" + kStamp + "</TD>\r\n    <TD>" + kFinding1 +
                            "</TD>\r\n  </TR>\r\n  <TR>\r\n    <TD>" + kStamp +
                            "</TD>\r\n    <TD>" + kFinding2 + "</TD>\r\n  </TR>\r\n";
    EXPECT_EQ(HtmlReport(MonitorReportTable(kTwoFindings)).bytes, HtmlBefore() + rows + kHtmlAfter);
    EXPECT_EQ(HtmlReport(MonitorReportTable({})).bytes, HtmlBefore() + kHtmlAfter);
}

TEST(HtmlReport, HeaderAndCellTextsAreEscaped) {
    // Each of <, >, & and " must come out as its entity, in the headers as well as in the cells.
    const ReportTable table{{"<b>时间</b>", "A&B"}, {{"\"x\"", "<script>alert(1)</script>"}}};
    const QByteArray html = HtmlReport(table).bytes;
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("<TD>&lt;script&gt;alert(1)&lt;/script&gt;</TD>"));
    EXPECT_TRUE(html.contains("<TD>&quot;x&quot;</TD>"));
    EXPECT_TRUE(html.contains("SIZE=\"3\">&lt;b&gt;" + kTime + "&lt;/b&gt;</FONT>"));
    EXPECT_TRUE(html.contains("SIZE=\"3\">A&amp;B</FONT>"));
}

TEST(FindingsReport, TextOutsideCodePage936) {
    const ReportTable table{{"时间", "分析结果"}, {{"t", "ok"}, {"t", "MAC😀한"}}};
    // The HTML page keeps it as character references; the text report cannot and refuses.
    const ReportBytes html = HtmlReport(table);
    ASSERT_TRUE(html.ok());
    // 128512 and 54620 are the decimal code points of the emoji and the Hangul syllable, neither
    // of which code page 936 holds.
    EXPECT_TRUE(html.bytes.contains("<TD>MAC&#128512;&#54620;</TD>")) << html.bytes.toStdString();
    const ReportBytes txt = TxtReport(table);
    EXPECT_FALSE(txt.ok());
    EXPECT_TRUE(txt.bytes.isEmpty());
    // The refusal names the row it failed on, the second row of the table.
    EXPECT_TRUE(txt.error.contains(QStringLiteral("第2行"))) << txt.error.toStdString();
}

TEST(FindingsReport, SaveReplacesAFileOrSaysWhyItCannot) {
    QTemporaryDir dir;
    const ReportTable table = MonitorReportTable(kTwoFindings);
    const QString txt = dir.filePath(QStringLiteral("分析结果.TXT"));
    const QString html = dir.filePath(QStringLiteral("分析结果.html"));
    for (const QString& path : {txt, html}) {
        // Each target first holds 10000 bytes, more than either report, so a save that did not
        // truncate would leave the old tail behind.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    // An empty string means success; otherwise the returned text says why the save failed.
    EXPECT_EQ(SaveTxtReport(txt, table), QString());
    EXPECT_EQ(ReadAll(txt), TxtReport(table).bytes);
    EXPECT_EQ(SaveHtmlReport(html, table), QString());
    EXPECT_EQ(ReadAll(html), HtmlReport(table).bytes);

    const QString missing = dir.filePath(QStringLiteral("no such folder/r.html"));
    EXPECT_TRUE(SaveHtmlReport(missing, table).contains(missing));
    EXPECT_TRUE(SaveTxtReport(missing, table).contains(missing));
    // Neither failed save creates the file.
    EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
}  // namespace zelvarin
