#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QTreeWidget;
class QWidget;

namespace zelvarin {

// The filing list (ListView2) and the 备案 menu commands that act on it: the reload
// (addLIST), add, modify, delete one, delete the checked ones, and the check marks.
// The list's 18 columns are set up by its window; the record's ID sits in column 17.
class FilingListController : public QObject {
    Q_OBJECT
  public:
    // filedIcon is image 3 of the main window's image list; window parents the messages
    // and the record editor.
    FilingListController(QTreeWidget* list, QLabel* countLabel, const QIcon& filedIcon,
                         QWidget* window, QObject* parent = nullptr);

    // Opens the record editor modally for CurrentRecordId. Tests replace it.
    void setEditorOpener(std::function<void()> open) { openEditor_ = std::move(open); }
    // Lets pending input run before a reload (the main window's PumpIfInput).
    void setPump(std::function<void()> pump) { pump_ = std::move(pump); }

    static constexpr int kIdColumn = 17;

  public slots:
    void addLIST();
    void addRecord();       // BAmenu1 "添加"
    void editSelected();    // BAmenu2 "修改" and a double-click on the list
    void deleteSelected();  // BAmenu3 "删除此记录"
    void checkAll();        // BAmenu15 "全选"
    void checkNone();       // BAmenu16 "全不选"
    void invertChecks();    // BAmenu17 "反选"
    void deleteChecked();   // BAmenu18 "删除选中记录"

  private:
    void openDefaultEditor();
    QString selectedId() const;

    QPointer<QTreeWidget> list_;
    QPointer<QLabel> countLabel_;
    QIcon filedIcon_;
    QPointer<QWidget> window_;
    std::function<void()> openEditor_;
    std::function<void()> pump_;
};

}  // namespace zelvarin
