/*
 * Saves the findings list as a text or HTML report at a path the user chooses, then hands the
 * written file on to be opened. Both slots run the same save; only the name filter and the writer
 * differ.
 */
#include "gui/monitor/findings_report_commands.h"

#include "core/export/findings_report.h"
#include "core/filing/database.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/file_opener.h"
#include "gui/widgets/prompter.h"

#include <QTreeWidget>

namespace zelvarin {

namespace {

// The list as the reports see it: columns 2 to n, with the headers' present texts.
ReportTable TableOf(const QTreeWidget* list) {
    // Column 0 is left out of headers and cells alike; with three columns, headers and cells come
    // from columns 1 and 2.
    ReportTable table;
    const int columns = list->columnCount();
    for (int c = 1; c < columns; ++c) table.headers << list->headerItem()->text(c);
    const int n = list->topLevelItemCount();
    table.rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        QStringList cells;
        for (int c = 1; c < columns; ++c) cells << list->topLevelItem(i)->text(c);
        table.rows << cells;
    }
    return table;
}

}  // namespace

FindingsReportCommands::FindingsReportCommands(QTreeWidget* findingsList, QWidget* window,
                                               QObject* parent)
    : QObject(parent), list_(findingsList), window_(window) {}

void FindingsReportCommands::saveText() {
    save(false);
}

void FindingsReportCommands::saveHtml() {
    save(true);
}

void FindingsReportCommands::save(bool html) {
    // The list is held through a QPointer, so a destroyed list ends the save here.
    if (!list_) return;
    const QString path =
        ChooseFile(window_, {.save = true,
                             .nameFilters = {html ? QStringLiteral("网页文件 (*.html)")
                                                  : QStringLiteral("文本文件 (*.TXT)")},
                             .title = QStringLiteral("保存分析结果..."),
                             .folder = DatabaseFolder()});
    // An empty path means the chooser was dismissed.
    if (path.isEmpty()) return;
    QString error;
    {
        // Scoped so that the busy cursor is gone before any warning or opening below.
        BusyCursor busy;
        const ReportTable table = TableOf(list_);
        error = html ? SaveHtmlReport(path, table) : SaveTxtReport(path, table);
    }
    // A report that could not be written is not opened: there is nothing to show.
    if (!error.isEmpty()) {
        CurrentPrompter().message(window_, error, QStringLiteral("提示"), Prompter::Icon::Warning);
        return;
    }
    OpenOrSayWhere(window_, path);
}

}  // namespace zelvarin
