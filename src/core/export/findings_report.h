#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// A list as the report writers see it: the headers and cell texts of the columns that are
// reported, which are the list's columns 2 to n (column 1, the monitor list's icon column,
// is left out). Every row holds one text per header.
struct ReportTable {
    QStringList headers;
    QVector<QStringList> rows;
};

// One row of the monitor list: its time stamp and its finding text.
struct MonitorRow {
    QString stamp;
    QString finding;
};

// The monitor list as reported: the headers "时间" and "分析结果", then its rows in order.
ReportTable MonitorReportTable(const QVector<MonitorRow>& rows);

// The shape of the HTML report; the defaults are what the 监视 menu passes.
struct HtmlReportStyle {
    QString title = QStringLiteral("Zelvarin分析结果");
    QString titleFace = QStringLiteral("Tahoma");
    QString headerFace = QStringLiteral("Tahoma");
    quint8 titleSize = 5;
    quint8 headerSize = 3;
    qint16 border = 0;
    qint16 padding = 0;
    qint16 spacing = 5;
    QString bodyBackground = QStringLiteral("FFFFFF");
    QString textColour = QStringLiteral("111111");
    QString tableBackground = QStringLiteral("FFFFEF");
    QString tableBorderColour = QStringLiteral("111111");
    QString titleBackground = QStringLiteral("800000");
    QString titleColour = QStringLiteral("FFFFFF");
    QString headerBackground = QStringLiteral("FFFFEF");
    QString headerColour = QStringLiteral("111111");
    QString generatorAddress = QStringLiteral("https://zelvarin.invalid/");
};

// Report bytes, or why they cannot be made (no bytes then).
struct ReportBytes {
    QByteArray bytes;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The tab-separated report in code page 936 with CR LF line ends: the header line and an
// empty line (when wanted), then one line per row, each cell followed by a TAB. Cells are
// written as they stand; a text that code page 936 cannot hold is refused, naming its row.
ReportBytes TxtReport(const ReportTable& table, bool withHeader = true);

// The HTML page in code page 936 with CR LF line ends, in the markup browsers have long
// been given (its quirks included). Header and cell texts are HTML-escaped; a character
// that code page 936 cannot hold is written as a numeric character reference.
ReportBytes HtmlReport(const ReportTable& table, const HtmlReportStyle& style = {});

// Write the report to path through a temporary file that replaces the old one only when
// complete. Empty text on success, otherwise the message to show (nothing written then).
QString SaveTxtReport(const QString& path, const ReportTable& table, bool withHeader = true);
QString SaveHtmlReport(const QString& path, const ReportTable& table,
                       const HtmlReportStyle& style = {});

}  // namespace zelvarin
