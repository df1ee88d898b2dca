#pragma once

#include <QDateTime>
#include <QIcon>

#include <functional>

class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zelvarin {

struct LookupTrace;

// Appends a monitor row with the finding image and the time stamp taken at `at`; the caller
// writes the finding text into column 2 (0-based).
QTreeWidgetItem* AddFinding(QTreeWidget* monitorList, const QIcon& findingImage,
                            const QDateTime& at);

// The two comparison commands of the main window, over its lists and check boxes. Each
// comparison reads the filing list as it is shown, looks up through an index built once,
// and sets the selections the walk of the lists would have left, once at the end.
class ComparisonController {
  public:
    struct Controls {
        QWidget* window =
            nullptr;  // the main window: a miss focuses the filing list only while shown
        QTreeWidget* ListView1 = nullptr;   // scan list
        QTreeWidget* ListView2 = nullptr;   // filing list
        QTreeWidget* ListView3 = nullptr;   // monitor list
        QAbstractButton* Check2 = nullptr;  // "以MAC为准": the IP check
        QAbstractButton* Check3 = nullptr;  // "以IP为准": the MAC check
        QAbstractButton* Check5 = nullptr;  // "每次比较前清除原记录"
        QIcon findingImage;                 // ImageList1's image 4
    };

    explicit ComparisonController(Controls controls) : c_(std::move(controls)) {}

    // 手动全比较: every scan row, from the first to the last.
    void Command3_Click();
    // 比较选中项: the selected scan row (the first one when none is selected).
    void Command4_Click();

    // The clock of the time stamps; tests fix it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  private:
    void writeFindings(const QStringList& findings);
    void settleFilingList(const LookupTrace& trace);

    Controls c_;
};

}  // namespace zelvarin
