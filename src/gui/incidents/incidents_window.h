#pragma once

#include "core/memory/memory_types.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zelvarin {

class MemoryRecorder;

// 事件: the incidents that comparisons raised, with what a person does about them: confirm,
// file the machine, make an ignore rule, look at a MAC's or an address's history, and see what
// changed between the last two runs of each range. Reloads whenever a run has been recorded.
class IncidentsWindow : public QDialog {
    Q_OBJECT
  public:
    IncidentsWindow(MemoryRecorder* recorder, QWidget* parent = nullptr);

    // The incidents the list shows, in list order.
    QVector<Incident> shownIncidents() const;

  public slots:
    void reload();
    void acknowledgeSelected();
    void fileSelected();
    void makeIgnoreRule();
    void showHistory();
    void showChanges();

  signals:
    // A record was filed from an incident: the filing list is rebuilt.
    void recordFiled();

  private:
    bool selected(Incident& incident);
    void fail(const QString& text);

    MemoryRecorder* recorder_;
    QComboBox* filterCombo_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* noteEdit_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QVector<Incident> incidents_;
};

}  // namespace zelvarin
