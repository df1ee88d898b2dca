// The network's memory in the window: comparisons raise incidents once, the 事件 window lists
// and confirms them, and a filed record can be marked as expected online.
#include "gui/incidents/incidents_window.h"
#include "core/memory/memory_database.h"
#include "gui/incidents/incident_commands.h"
#include "gui/incidents/incident_dialogs.h"
#include "gui/incidents/incidents_names.h"
#include "gui/main_window/control_names.h"
#include "gui/widgets/scan_list_rows.h"

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/filing_window_fixture.h"
#include "common/qt_gtest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace zelvarin;

namespace {

// Adds three helpers to the filing-window fixture: a checked child lookup by object name, opening
// the incidents window through its menu action, and reading the expected-online list straight from
// the database file.
class IncidentsWindowTest : public zelvarin::testing::FilingWindowTest {
  protected:
    template <typename T>
    T* find(QWidget* root, const char* name) {
        // Searches every descendant of root by object name. It uses EXPECT rather than ASSERT
        // because gtest's ASSERT macros only work in functions returning void, so a missing child
        // is reported with its name and nullptr is still returned.
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    IncidentsWindow* openIncidents() {
        // Triggers the menu action as a user would, then searches the form's children for the
        // window, so the result is nullptr unless the action created it under form.
        form->findChild<QAction*>(QString::fromLatin1(names::kIncidentsAction))->trigger();
        return form->findChild<IncidentsWindow*>();
    }
    QVector<MachineExpectedOnline> expected() {
        // Each call opens its own reading connection on dbPath(), so it sees what has reached the
        // database file, not what the window holds.
        MemoryConnection conn;
        QVector<MachineExpectedOnline> machines;
        EXPECT_TRUE(conn.openForReading(dbPath()).ok());
        // With no schema yet there is nothing to query, and the empty vector is returned instead
        // of a failed read.
        if (conn.store().hasSchema()) {
            EXPECT_TRUE(conn.store().expectedOnline(machines).ok());
        }
        return machines;
    }
};

TEST_F(IncidentsWindowTest, ComparisonsRaiseIncidentsOnceAndTheWindowConfirmsThem) {
    zelvarin::testing::FakePrompter prompter;
    addRecord(QStringLiteral("10.1.2.10"), QStringLiteral("02-77-00-00-00-99"));
    openWindow();
    AppendScanRows(ui->scanList, {{QStringLiteral("1"), QStringLiteral("10.1.2.10"),
                                   QStringLiteral("02-77-00-00-00-0A"), QStringLiteral("WS10"),
                                   QStringLiteral("WG")}});
    // Comparing before the window is open checks that incidents are kept by the comparison itself
    // and that the window lists them on opening.
    ui->compareAllButton->click();
    IncidentsWindow* window = openIncidents();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->shownIncidents().size(), 2);
    // A second comparison while the window is open updates it: the same two, seen twice.
    ui->compareAllButton->click();
    const auto shown = window->shownIncidents();
    ASSERT_EQ(shown.size(), 2);
    // Seeing the same incidents again raises timesSeen from 1 to 2 rather than adding rows, so the
    // count stays at 2.
    for (const Incident& i : shown) EXPECT_EQ(i.timesSeen, 2);

    auto* list = find<QTreeWidget>(window, names::kIncidentList);
    // The maker column: both MACs are locally administered.
    ASSERT_EQ(list->headerItem()->text(3), QStringLiteral("厂商"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(3), QStringLiteral("本地管理地址(可能为随机MAC)"));
    // Acknowledging acts on the current item, so it is selected and given a note before the button
    // is pressed; the note is stored with the state change.
    list->setCurrentItem(list->topLevelItem(0));
    find<QLineEdit>(window, names::kIncidentNoteEdit)->setText(QStringLiteral("已通知"));
    find<QPushButton>(window, names::kAcknowledgeButton)->click();
    EXPECT_EQ(window->shownIncidents().size(), 1) << "the open filter drops a confirmed one";
    // After switching the filter to index 1, only the one acknowledged incident is listed, with
    // its note and the Acknowledged state.
    find<QComboBox>(window, names::kIncidentFilterCombo)->setCurrentIndex(1);
    ASSERT_EQ(window->shownIncidents().size(), 1);
    EXPECT_EQ(window->shownIncidents()[0].note, QStringLiteral("已通知"));
    EXPECT_EQ(window->shownIncidents()[0].state, IncidentState::Acknowledged);
    // The fake prompter records every message box, so an empty list means the whole flow ran
    // without one.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(IncidentsWindowTest, TheFilingMenuMarksARecordAsExpectedOnline) {
    zelvarin::testing::FakePrompter prompter;
    // addRecord returns the record id as text, and the database keeps it as a number, hence
    // toLongLong below.
    const QString id = addRecord(QStringLiteral("10.1.2.10"), QStringLiteral("02-77-00-00-00-0A"));
    openWindow();
    // The action acts on the selected filing row, so the only record is selected first.
    ui->filingList->setCurrentItem(ui->filingList->topLevelItem(0));
    auto* entry = form->findChild<QAction*>(QString::fromLatin1(names::kExpectedOnlineAction));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isCheckable());
    // Checking the action writes to the database at once. expected() then reads one entry from the
    // file, and unchecking removes it again.
    entry->setChecked(true);
    ASSERT_EQ(expected().size(), 1);
    EXPECT_EQ(expected()[0].recordId, id.toLongLong());
    entry->setChecked(false);
    EXPECT_TRUE(expected().isEmpty());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// An address typed into the ignore-rule dialog is taken in its one written form: another is
// refused with the reason, not kept as a rule that would never match.
TEST_F(IncidentsWindowTest, TheIgnoreRuleDialogRefusesAnAddressInAnotherForm) {
    // The dialog is built straight from an incident, without the window, and its first field
    // starts with the incident's IP.
    zelvarin::testing::FakePrompter prompter;
    Incident from;
    from.kind = QStringLiteral("ip-not-assigned");
    from.ip = QStringLiteral("10.98.0.3");
    IgnoreRuleDialog dialog(from);
    dialog.show();
    auto* value = find<QLineEdit>(&dialog, names::kIgnoreFirstEdit);
    ASSERT_EQ(value->text(), QStringLiteral("10.98.0.3"));
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // The same address with a leading zero in the fourth part. OK must refuse it with one error
    // naming part 4 and its text, and the dialog stays open.
    value->setText(QStringLiteral("10.98.0.03"));
    ok->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("IP地址格式不对：10.98.0.03（第4段“03”有前导零）"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(dialog.isVisible());

    // With the plain form back, OK accepts without another prompt, so the count stays at 1, and
    // the rule keeps that exact text.
    value->setText(QStringLiteral("10.98.0.3"));
    ok->click();
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.rule().first, QStringLiteral("10.98.0.3"));
}

}  // namespace
