#pragma once

#include "core/memory/memory_store.h"

#include <QDateTime>
#include <QIcon>
#include <QObject>

#include <functional>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zelvarin {

struct LookupTrace;

// Appends a findings row with the finding image and the time stamp taken at `at`; the
// caller writes the finding text into column 2 (0-based).
QTreeWidgetItem* AddFinding(QTreeWidget* findingsList, const QIcon& findingImage,
                            const QDateTime& at);

// The two comparison commands of the main window, over its lists and check boxes. Each
// comparison reads the filing list in ascending ID order, looks up through an index built once,
// and sets the selections the walk of the lists would have left, once at the end.
class ComparisonCommands : public QObject {
    Q_OBJECT
  public:
    struct Controls {
        QWidget* window = nullptr;  // a miss focuses the filing list only while it is shown
        QTreeWidget* scanList = nullptr;
        QTreeWidget* filingList = nullptr;
        QTreeWidget* findingsList = nullptr;
        QCheckBox* compareIpCheck = nullptr;   // "以MAC为准": is the IP filed with this MAC?
        QCheckBox* compareMacCheck = nullptr;  // "以IP为准": is the MAC filed with this IP?
        QCheckBox* clearBeforeCompareCheck = nullptr;
    };

    explicit ComparisonCommands(Controls controls, QObject* parent = nullptr);

    // The clock of the time stamps; tests fix it.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  public slots:
    // 手动全比较: every scan row, from the first to the last.
    void compareAll();
    // 比较选中项: the selected scan row (the first one when none is selected).
    void compareSelected();

  signals:
    // A comparison added these findings to the findings list.
    void findingsWritten(const QStringList& findings);
    // A comparison ran: its findings and the rows it looked at, for the network's memory.
    void compared(const ComparisonRecord& record);

  private:
    void writeFindings(const QStringList& findings);
    void tellCompared(const QVector<Finding>& details, QVector<AddressPair> rows);
    // listRows: the filing list's row of each row the lookup walked.
    void settleFilingList(const LookupTrace& trace, const QVector<int>& listRows);

    Controls c_;
    QIcon findingImage_;
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
};

}  // namespace zelvarin
