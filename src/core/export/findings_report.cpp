/*
 * Builds the monitor list's findings report and saves it, either as tab-separated text or as an
 * HTML page, both encoded in code page 936 (GBK). TxtReport and HtmlReport only produce bytes, or
 * an error message, in a ReportBytes. WriteReport is the one place that touches the disk, and it
 * writes nothing when the bytes carry an error. The text report refuses any character GBK lacks.
 * The HTML report escapes markup characters and turns characters GBK lacks into numeric references
 * instead of refusing them.
 */
#include "core/export/findings_report.h"

#include "core/compat/kept_names.h"

#include <QSaveFile>
#include <QStringEncoder>

namespace zelvarin {

namespace {

const char kCodePage936[] = "GBK";
const QString kCrLf = QStringLiteral("\r\n");

// A row shorter than the headers yields empty cells for its missing columns, so reading never runs
// past the row's end.
QString CellAt(const QStringList& row, qsizetype column) {
    return column < row.size() ? row.at(column) : QString();
}

QString Unencodable(const QString& where) {
    return where + QStringLiteral("含有代码页936(GBK)中没有的字符，报告无法保存它。文件未保存。");
}

// Only the four characters that would break element text or a double-quoted attribute are
// replaced; for example a<b&"c" becomes a&lt;b&amp;&quot;c&quot;.
QString EscapeHtml(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QStringLiteral("&amp;");
                break;
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'"':
                out += QStringLiteral("&quot;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Code page 936 bytes of an HTML text; a character the code page lacks becomes a numeric
// character reference, which every browser shows as that character.
QByteArray EncodeHtml(const QString& text) {
    // The common case is that the whole page encodes in one pass and is returned as it is.
    QStringEncoder whole(kCodePage936, QStringConverter::Flag::Stateless);
    QByteArray bytes = whole.encode(text);
    if (!whole.hasError()) return bytes;
    // Otherwise the page is redone one character at a time, keeping a surrogate pair together so
    // that a character outside the BMP is tested and referenced whole.
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QStringView piece = QStringView(text).sliced(i, length);
        // A fresh encoder each time: the error flag outlives resetState().
        QStringEncoder one(kCodePage936, QStringConverter::Flag::Stateless);
        const QByteArray encoded = one.encode(piece);
        if (one.hasError()) {
            const char32_t code = length == 2 ? QChar::surrogateToUcs4(piece[0], piece[1])
                                              : char32_t(piece[0].unicode());
            // For example U+1F600, held as a surrogate pair, has no GBK form and becomes the ASCII
            // bytes "&#128512;".
            bytes += "&#" + QByteArray::number(quint32(code)) + ';';
        } else {
            bytes += encoded;
        }
        i += length;
    }
    return bytes;
}

// Every header but the last is followed by two TABs, and two more TABs come before the last:
// headers A and B give A, four TABs, B, and an empty list gives two TABs alone.
QString TxtHeaderLine(const QStringList& headers) {
    QString line;
    for (qsizetype k = 0; k + 1 < headers.size(); ++k) line += headers[k] + QStringLiteral("\t\t");
    return line + QStringLiteral("\t\t") + (headers.isEmpty() ? QString() : headers.last());
}

QStringList HtmlHead(const ReportTable& table, const HtmlReportStyle& s) {
    const QChar q = u'"';
    return {
        // The bytes are code page 936: said before the first of them, so that no browser
        // has to guess.
        QStringLiteral(R"(<HTML><HEAD><meta charset="gb2312"><TITLE>)") + s.title +
            QStringLiteral("</TITLE></HEAD>"),
        kept::kHtmlReportGeneratorTag,
        QStringLiteral(R"(<meta name="GENERATEDINFO" content = " )") + s.generatorAddress +
            QStringLiteral(R"( ">)"),
        QStringLiteral(R"(<BODY BGCOLOR= ")") + s.bodyBackground + QStringLiteral(R"(" Text = ")") +
            s.textColour + QStringLiteral(R"(">)"),
        QStringLiteral(R"(<TABLE BORDER= ")") + QString::number(s.border) +
            QStringLiteral(R"(" CellPadding = ")") + QString::number(s.padding) +
            QStringLiteral(R"(" CellSpacing = ")") + QString::number(s.spacing) +
            QStringLiteral(R"(" BODERCOLOR = )") + s.tableBorderColour +
            QStringLiteral(R"( BGCOLOR = ")") + s.tableBackground +
            QStringLiteral(R"(" Width = "100%">)"),
        // COLSPAN counts the list's columns plus one, icon column included.
        QStringLiteral(R"(<TR><TD WIDTH="100%" COLSPAN=")") +
            QString::number(table.headers.size() + 2) + QStringLiteral(R"(" BGCOLOR=")") +
            s.titleBackground + QStringLiteral(R"(">)"),
        QStringLiteral(R"(<FONT COLOR = ")") + s.titleColour + q + QStringLiteral("FACE=") +
            s.titleFace + QStringLiteral(R"( SIZE=")") + QString::number(s.titleSize) +
            QStringLiteral(R"("><B>)") + s.title + QStringLiteral("</B></FONT></TD></TR>"),
    };
}

QStringList HtmlHeaderRow(const ReportTable& table, const HtmlReportStyle& s) {
    // Each header becomes a two-line cell; only the header text is escaped, while the style values
    // are inserted as they stand.
    const QString indent(10, u' ');
    QStringList lines = {QString(),
                         QStringLiteral("<!-- Database Headers are are listed below -->"),
                         QString(), QStringLiteral("     <TR>")};
    for (const QString& header : table.headers) {
        lines << indent + QStringLiteral("<TD BGCOLOR=") + s.headerBackground +
                     QStringLiteral("><B>");
        lines << indent + QStringLiteral("<FONT COLOR=") + s.headerColour +
                     QStringLiteral(R"(" FACE=")") + s.headerFace + QStringLiteral(R"(" SIZE=")") +
                     QString::number(s.headerSize) + QStringLiteral(R"(">)") + EscapeHtml(header) +
                     QStringLiteral("</FONT></B></TD>");
    }
    lines << QStringLiteral("     </TR>") << QString()
          << QStringLiteral("<!-- Database Records are are listed below -->") << QString();
    return lines;
}

// An error from building the report is passed through without opening the file, so an existing
// file at path is left as it was.
QString WriteReport(const QString& path, const ReportBytes& report) {
    if (!report.ok()) return report.error;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(report.bytes) == report.bytes.size() &&
        file.commit())
        return {};
    // The reason is read before cancelWriting discards the temporary file, so the message keeps
    // the cause of the failed open, write or commit.
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("无法保存文件“%1”：%2").arg(path, reason);
}

}  // namespace

ReportTable MonitorReportTable(const QVector<MonitorRow>& rows) {
    ReportTable table{{QStringLiteral("时间"), QStringLiteral("分析结果")}, {}};
    table.rows.reserve(rows.size());
    for (const MonitorRow& r : rows) table.rows.append({r.stamp, r.finding});
    return table;
}

ReportBytes TxtReport(const ReportTable& table, bool withHeader) {
    // The Stateless flag keeps the encoder from carrying state between the per-line encode calls
    // below.
    QStringEncoder encoder(kCodePage936, QStringConverter::Flag::Stateless);
    // The codec can be missing from the Qt build; then no bytes are produced at all.
    if (!encoder.isValid()) return {{}, QStringLiteral("无法写出代码页936的文本")};
    ReportBytes out;
    if (withHeader) {
        out.bytes = encoder.encode(TxtHeaderLine(table.headers) + kCrLf + kCrLf);
        if (encoder.hasError()) return {{}, Unencodable(QStringLiteral("列标题"))};
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        QString line;
        for (qsizetype k = 0; k < table.headers.size(); ++k)
            line += CellAt(table.rows[r], k) + u'\t';
        out.bytes += encoder.encode(line + kCrLf);
        // The error flag stays set once raised, and it is checked after every line, so the row
        // named is the first one that failed, counted from 1: a failing third row gives "第3行".
        if (encoder.hasError()) return {{}, Unencodable(QStringLiteral("第%1行").arg(r + 1))};
    }
    return out;
}

ReportBytes HtmlReport(const ReportTable& table, const HtmlReportStyle& style) {
    // The lines are gathered as Unicode and encoded once at the end, so the fallback to numeric
    // references covers the whole page.
    QStringList lines = HtmlHead(table, style) + HtmlHeaderRow(table, style);
    for (const QStringList& row : table.rows) {
        lines << QStringLiteral("  <TR>");
        for (qsizetype k = 0; k < table.headers.size(); ++k)
            lines << QStringLiteral("    <TD>") + EscapeHtml(CellAt(row, k)) +
                         QStringLiteral("</TD>");
        lines << QStringLiteral("  </TR>");
    }
    lines << QStringLiteral("</TABLE></BODY></HTML>");
    // The error text is left empty here, because characters GBK lacks are referenced rather than
    // refused.
    return {EncodeHtml(lines.join(kCrLf) + kCrLf), {}};
}

QString SaveTxtReport(const QString& path, const ReportTable& table, bool withHeader) {
    return WriteReport(path, TxtReport(table, withHeader));
}

QString SaveHtmlReport(const QString& path, const ReportTable& table,
                       const HtmlReportStyle& style) {
    return WriteReport(path, HtmlReport(table, style));
}

}  // namespace zelvarin
