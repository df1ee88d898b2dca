#pragma once

#include <QObject>
#include <QPointer>

class QTreeWidget;
class QWidget;

namespace zelvarin {

class FindDialog;

// 在扫描列表中查找 and 在备案表中查找: select the list's first row and open the find window
// over that list, or bring the open one forward with its text and options kept. An empty
// list opens nothing.
class FindCommands : public QObject {
    Q_OBJECT
  public:
    // window parents the find window.
    FindCommands(QTreeWidget* scanList, QTreeWidget* filingList, QWidget* window,
                 QObject* parent = nullptr);

    // The open find window; nullptr when none is open.
    FindDialog* dialog() const;

  public slots:
    void findInScanList();
    void findInFilingList();

  private:
    void open(QTreeWidget* list);

    QPointer<QTreeWidget> scanList_;
    QPointer<QTreeWidget> filingList_;
    QPointer<QWidget> window_;
    QPointer<FindDialog> dialog_;
};

}  // namespace zelvarin
