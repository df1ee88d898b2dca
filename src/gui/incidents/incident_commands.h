#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QTreeWidget;
class QWidget;

namespace zelvarin {

class IncidentsWindow;
class MemoryRecorder;

// The window's part for the memory of the network: records every scan and comparison, opens
// the incident window (one at a time), and marks the selected filed record as expected online.
class IncidentCommands : public QObject {
    Q_OBJECT
  public:
    IncidentCommands(QTreeWidget* filingList, QWidget* window, QObject* parent = nullptr);

    MemoryRecorder* recorder() const { return recorder_; }
    IncidentsWindow* incidentsWindow() const;

  public slots:
    void openIncidents();
    // Sets the check of the 应在线 entry from the selected record, before its menu shows.
    void showExpectedOnline(QAction* entry);
    void setExpectedOnline(bool expected);

  signals:
    void filingTableChanged();

  private:
    qint64 selectedRecordId() const;

    QTreeWidget* filingList_;
    QWidget* parentWindow_;
    MemoryRecorder* recorder_;
    QPointer<IncidentsWindow> window_;
};

}  // namespace zelvarin
