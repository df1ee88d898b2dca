#pragma once

#include "core/filing/filing_schema.h"
#include "core/filing/filing_store.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QTreeWidget;
class QWidget;

namespace zelvarin {

// The filing list and the commands of the 备案 menu that act on it: the reload from the
// table, add, modify, delete one, delete the checked ones, and the check marks. The list's
// 18 columns are set up by its window; the record's ID sits in the hidden last column.
class FilingListPanel : public QObject {
    Q_OBJECT
  public:
    // window parents the messages and the record editor; the records come from store.
    FilingListPanel(QTreeWidget* list, QLabel* countLabel, QWidget* window,
                    QObject* parent = nullptr, FilingStore& store = ProgramFilingStore());

    static constexpr int kIdColumn = kFilingListIdColumn;

  public slots:
    void reload();          // the whole table into the list, in ID order
    void addRecord();       // 添加
    void editSelected();    // 修改, and a double-click on the list
    void deleteSelected();  // 删除此记录
    void checkAll();        // 全选
    void checkNone();       // 全不选
    void invertChecks();    // 反选
    void deleteChecked();   // 删除选中记录

  signals:
    // The list has been rebuilt from the table (or emptied when the table could not be read).
    void reloaded();

  protected:
    // Opens the record editor modally: an empty id adds a record. Tests replace it.
    virtual void openEditor(const QString& recordId);
    // Lets pending input through before a reload, as long loops do.
    virtual void letInputThrough();

  private:
    void fillFromTable();
    void tellAboutTheDatabase(bool existed);
    QString selectedId() const;

    FilingStore& store_;
    QPointer<QTreeWidget> list_;
    QPointer<QLabel> countLabel_;
    QPointer<QWidget> window_;
    bool toldReadOnly_ = false;
};

}  // namespace zelvarin
