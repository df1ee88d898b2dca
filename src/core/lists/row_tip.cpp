/*
 * Builds the hover tip of a scan-list row, both as plain text and as the rich text a tooltip
 * shows.
 */
#include "core/lists/row_tip.h"

namespace zelvarin {

QString RowTipTitle(const ScanRow& row) {
    return QStringLiteral("IP地址：") + row.ip;
}

QString RowTipText(const ScanRow& row) {
    return QStringLiteral("MAC地址：") + MacColumnText(row) + QStringLiteral("\r\n\t计算机名：") +
           row.computerName + QStringLiteral("\r\n\t工作组名：") + row.workgroup;
}

QString RowTipHtml(const ScanRow& row) {
    // Escaping runs before the line breaks and blanks are put in, so only the markup added here is
    // read as markup.
    QString text = RowTipText(row).toHtmlEscaped();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    // A tooltip's rich text drops tabs: keep the indent as non-breaking blanks.
    text.replace(u'\t', QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
    return QStringLiteral("<p style='white-space:pre'><b>") + RowTipTitle(row).toHtmlEscaped() +
           QStringLiteral("</b><br>") + text + QStringLiteral("</p>");
}

}  // namespace zelvarin
