#pragma once

#include "core/export/print_failure.h"
#include "core/export/print_layout.h"

#include <QObject>
#include <QPagedPaintDevice>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

namespace zelvarin {

// The list as the print layout takes it: columns in display order with their widths,
// header texts and alignment, rows with their texts and the finding image.
PrintList PrintListOf(const QTreeWidget* list, const QString& title);

// 打印: the findings list to the default printer, without a dialog; a failure says why in
// the print failure box.
class FindingsPrintCommand : public QObject {
    Q_OBJECT
  public:
    FindingsPrintCommand(QTreeWidget* findingsList, QWidget* window, QObject* parent = nullptr);

  public slots:
    // True when the document went to the printer.
    bool print();

  protected:
    // The default printer, or nullptr with the failure when there is none. Tests print to
    // a PDF instead.
    virtual std::unique_ptr<QPagedPaintDevice> openDefaultPrinter(PrintFailure* why);

  private:
    QPointer<QTreeWidget> list_;
    QPointer<QWidget> window_;
};

}  // namespace zelvarin
