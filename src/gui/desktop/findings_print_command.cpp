/*
 * Prints the findings list to the default printer without a dialog. PrintListOf turns the tree
 * widget into the layout's PrintList, with columns and cells in on-screen order. print() opens the
 * printer through the virtual openDefaultPrinter under a busy cursor. It hands the list to
 * PrintListOnDevice and then reports any failure through the current prompter once the cursor is
 * back.
 */
#include "gui/desktop/findings_print_command.h"

#include "core/export/print_painter.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/list_images.h"
#include "gui/widgets/prompter.h"

#include <QHeaderView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

namespace zelvarin {

namespace {

// Right is checked before centre; any other flag, justify included, prints as left.
PrintAlign AlignOf(int flags) {
    if (flags & Qt::AlignRight) return PrintAlign::Right;
    if (flags & Qt::AlignHCenter) return PrintAlign::Center;
    return PrintAlign::Left;
}

}  // namespace

PrintList PrintListOf(const QTreeWidget* list, const QString& title) {
    PrintList out;
    out.title = title;
    // The DPI is read only when the list is on a screen; otherwise the PrintList keeps its own
    // defaults.
    if (const QScreen* screen = list->screen()) {
        out.screenDpiX = screen->logicalDotsPerInchX();
        out.screenDpiY = screen->logicalDotsPerInchY();
    }
    const QHeaderView* header = list->header();
    std::vector<int> logical;
    // Walks the columns in visual order, mapping each position to its logical column. A hidden
    // column stays in the list with a width of 0, so the row texts still line up.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        logical.push_back(c);
        out.columns.push_back({list->headerItem()->text(c),
                               double(header->isSectionHidden(c) ? 0 : header->sectionSize(c)),
                               AlignOf(list->headerItem()->textAlignment(c))});
    }
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        PrintRow row;
        // Cells are taken in the same visual order as the columns.
        for (int c : logical) row.texts << item->text(c);
        // Only column 0's icon counts, and any icon there prints as the finding image.
        if (!item->icon(0).isNull()) row.icon = kImageFinding;
        out.rows.push_back(row);
    }
    return out;
}

FindingsPrintCommand::FindingsPrintCommand(QTreeWidget* findingsList, QWidget* window,
                                           QObject* parent)
    : QObject(parent), list_(findingsList), window_(window) {}

std::unique_ptr<QPagedPaintDevice> FindingsPrintCommand::openDefaultPrinter(PrintFailure* why) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        *why = MakePrintFailure(kPrintErrNoPrinter);
        return nullptr;
    }
    // A high-resolution printer, so text and images print at the device's full resolution.
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool FindingsPrintCommand::print() {
    // The list widget is gone: there is nothing to print and no message is shown.
    if (!list_) return false;
    std::optional<PrintFailure> failure;
    {
        BusyCursor busy;
        PrintFailure why;
        std::unique_ptr<QPagedPaintDevice> printer = openDefaultPrinter(&why);
        if (!printer)
            failure = why;
        else
            failure = PrintListOnDevice(
                printer.get(), PrintListOf(list_, QStringLiteral("Zelvarin分析结果")),
                [](int icon) { return ListImage(icon).pixmap(16, 16).toImage(); });
    }
    // No failure value means the document went to the printer.
    if (!failure) return true;
    CurrentPrompter().message(window_, PrintFailureMessage(*failure), QString(),
                              Prompter::Icon::Warning);
    return false;
}

}  // namespace zelvarin
