/*
 * Links the filing list to the incident window and the memory store. One MemoryRecorder lives with
 * this object and is handed to the incident window, which is made on first open and reused while
 * it exists. The 应在线 entry reads and writes the expected-online mark of the current row's record,
 * and each read or write opens its own connection.
 */
#include "gui/incidents/incident_commands.h"

#include "core/filing/database.h"
#include "core/filing/filing_schema.h"
#include "core/memory/memory_database.h"
#include "gui/incidents/incidents_window.h"
#include "gui/incidents/memory_recorder.h"
#include "gui/widgets/prompter.h"

#include <QAction>
#include <QTreeWidget>

namespace zelvarin {

IncidentCommands::IncidentCommands(QTreeWidget* filingList, QWidget* window, QObject* parent)
    : QObject(parent),
      filingList_(filingList),
      parentWindow_(window),
      recorder_(new MemoryRecorder(this)) {}

IncidentsWindow* IncidentCommands::incidentsWindow() const {
    return window_;
}

void IncidentCommands::openIncidents() {
    if (!window_) {
        // window_ is a QPointer, so once this window is destroyed the next open makes a new one.
        window_ = new IncidentsWindow(recorder_, parentWindow_);
        connect(window_, &IncidentsWindow::recordFiled, this,
                &IncidentCommands::filingTableChanged);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

qint64 IncidentCommands::selectedRecordId() const {
    const QTreeWidgetItem* item = filingList_->currentItem();
    // No current row, or an ID that is not a number, gives 0, which both callers treat as no
    // record.
    return item ? item->text(kFilingListIdColumn).toLongLong() : 0;
}

void IncidentCommands::showExpectedOnline(QAction* entry) {
    const qint64 id = selectedRecordId();
    // The entry is disabled without a record. It is checked only if the stored expected-online
    // list holds this ID, and stays unchecked if that list cannot be read.
    entry->setEnabled(id > 0);
    bool expected = false;
    MemoryConnection conn;
    QVector<MachineExpectedOnline> machines;
    if (id > 0 && conn.openForReading(DatabasePath()) && conn.store().hasSchema() &&
        conn.store().expectedOnline(machines))
        for (const MachineExpectedOnline& m : machines) expected = expected || m.recordId == id;
    // Signals are blocked so that setting the check emits no toggled or triggered signal.
    const QSignalBlocker quiet(entry);
    entry->setChecked(expected);
}

void IncidentCommands::setExpectedOnline(bool expected) {
    const qint64 id = selectedRecordId();
    if (id <= 0) return;
    MemoryConnection conn;
    // A failed open skips the write; a failed open or a failed write is shown as a warning.
    DbResult r = conn.openForRecording(DatabasePath());
    if (r) r = conn.store().setExpectedOnline(id, expected);
    if (!r)
        CurrentPrompter().message(parentWindow_, r.description(), QStringLiteral("错误"),
                                  Prompter::Icon::Warning);
}

}  // namespace zelvarin
