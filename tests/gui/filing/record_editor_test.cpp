/*
 * Drives the record editor dialog against a real filing database. The fixture opens it with an
 * empty id to add or a record's id to edit, types into boxes by index, clicks buttons by object
 * name, and reads stored rows back by column position. A QSignalSpy on recordSaved counts
 * successful saves, and FakePrompter records each message box. Each test therefore checks
 * messages, focus, stored columns and the dialog's mode together. Box i is stored in column i + 1,
 * because column 0 holds the record id.
 */
#include "gui/filing/record_editor_dialog.h"
#include "gui/filing/record_editor_names.h"

#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"

#include "common/fake_prompter.h"
#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zelvarin {
namespace {

using testing::FakePrompter;

class RecordEditorTest : public testing::FilingDbTest {
  protected:
    // Opens the editor as the 备案 menu does: an empty id adds, otherwise that record.
    RecordEditorDialog& open(const QString& id = QString()) {
        // The spy is recreated with each dialog, so saved counts only this dialog's saves.
        form = std::make_unique<RecordEditorDialog>(id);
        saved = std::make_unique<QSignalSpy>(form.get(), &RecordEditorDialog::recordSaved);
        return *form;
    }
    void fill(const QString& ip, const QString& mac) {
        form->setBoxText(0, ip);
        form->setBoxText(1, mac);
    }
    QPushButton* button(int index) {
        // By index, as the buttons are numbered: 保存, 退出, 添加.
        const char* const buttons[] = {names::kRecordSaveButton, names::kRecordExitButton,
                                       names::kRecordAddButton};
        // buttons holds the three object names in index order, so index 0 is 保存, 1 is 退出 and 2 is
        // 添加.
        return form->findChild<QPushButton*>(buttons[index]);
    }
    QWidget* box(int index) { return form->findChild<QWidget*>(names::RecordBox(index)); }
    void clickSave() { button(0)->click(); }
    // The stored record, all seventeen columns by position.
    QStringList stored(const QString& id) {
        QStringList out;
        // The result is empty when the database cannot be opened or the id is not found. The
        // database is closed in every case. For example, stored(id).value(3) is box 2's value.
        if (OpenDB() && OpenShared(RecordById(id)) && !SharedRecordset().Eof())
            for (int i = 0; i < SharedRecordset().FieldCount(); ++i)
                out << SharedRecordset().Value(i);
        CloseDB();
        return out;
    }
    // QApplication::focusWidget reports a widget only in the active window, so the tests that
    // check focus need the dialog shown and active.
    void showActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    FakePrompter prompter;
    std::unique_ptr<RecordEditorDialog> form;
    std::unique_ptr<QSignalSpy> saved;
};

TEST_F(RecordEditorTest, ControlsOfTheWindow) {
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("添加备案信息"));
    EXPECT_TRUE(form->addMode());
    const QStringList labels = {"IP 地址",
                                "MAC地址",
                                "房间号",
                                "使用部门",
                                "责任人",
                                "网络接口号",
                                "计算机名",
                                "工作组名",
                                "操作系统",
                                "杀毒软件名称及版本",
                                "ARP防火墙名称及版本",
                                "是否联网",
                                "用途",
                                "联系人",
                                "联系电话",
                                "备    注"};
    form->show();
    // Each of the kBoxCount boxes has a label whose buddy is that box.
    for (int i = 0; i < RecordEditorDialog::kBoxCount; ++i) {
        auto* label = form->findChild<QLabel*>(names::RecordBoxLabel(i));
        ASSERT_TRUE(label && box(i)) << i;
        EXPECT_EQ(label->text(), labels[i]);
        EXPECT_EQ(label->buddy(), box(i));
        // Boxes 0-8 in the left column, 9-15 in the right, each in index order from the top.
        const bool left = i < 9;
        // A box counts as left when its x lies in the dialog's left half.
        EXPECT_EQ(box(i)->x() < form->width() / 2, left) << i;
        // Boxes 0 and 9 head their columns, so there is no box above them to compare with.
        if (i != 0 && i != 9) {
            EXPECT_GT(box(i)->y(), box(i - 1)->y()) << i;
        }
    }
    // Box 5 is read-only, box 4 is editable, and box 15 is a multi-line plain text editor.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(box(5))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(box(4))->isReadOnly());
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(box(15)), nullptr);
    EXPECT_EQ(button(2)->text(), QStringLiteral("添加"));
    EXPECT_EQ(button(0)->text(), QStringLiteral("保存"));
    EXPECT_EQ(button(1)->text(), QStringLiteral("退出"));
    EXPECT_LT(button(2)->x(), button(0)->x());
    EXPECT_LT(button(0)->x(), button(1)->x());
    EXPECT_GT(button(0)->y(), box(8)->y());
    // Equal minimum and maximum sizes mean the dialog cannot be resized, and there are no minimize
    // or maximize buttons.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // fixed size
    EXPECT_FALSE(form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(RecordEditorTest, EditModeLoadsByPosition) {
    Fields all;
    // Columns 1 to 16 get v1 to v16, so box i must show v(i + 1). The original IP and MAC are the
    // loaded column 1 and 2 values.
    for (int i = 1; i < 17; ++i) all << qMakePair(FilingColumns()[i], QStringLiteral("v%1").arg(i));
    const QString id = addRecord(all);
    open(id);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("修改备案信息"));
    EXPECT_FALSE(form->addMode());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(form->boxText(i), QStringLiteral("v%1").arg(i + 1));
    EXPECT_EQ(form->originalIp(), QStringLiteral("v1"));
    EXPECT_EQ(form->originalMac(), QStringLiteral("v2"));
}

TEST_F(RecordEditorTest, RefusalsShowTheirMessageFocusTheBoxAndWriteNothing) {
    const struct {
        const char* ip;
        const char* mac;
        const char* text;
        const char* title;
        int focus;
    } cases[] = {
        {"", "00-11-22-33-44-55", "IP地址和MAC地址不能为空！", "错误提示", 0},
        {"   ", "00-11-22-33-44-55", "IP地址和MAC地址不能为空！", "错误提示", 0},
        {"10.0.0.1", "", "IP地址和MAC地址不能为空！", "错误提示", 1},
        {"192.168.1.256", "00-11-22-33-44-55", "无效的IP地址.", "错误", 0},
        {"10.0.0.1", "00:11:22:33:44:55", "无效的MAC地址!须符合“00-0A-E4-20-53-57”格式", "错误", 1},
    };
    open();
    showActive();
    for (const auto& c : cases) {
        fill(QString::fromUtf8(c.ip), QString::fromUtf8(c.mac));
        button(0)->setFocus();  // as a click on 保存 does; leaving a box may warn first
        prompter.shown.clear();
        clickSave();
        ASSERT_EQ(prompter.shown.size(), 1) << c.ip << " / " << c.mac;
        EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(prompter.shown[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
        EXPECT_EQ(QApplication::focusWidget(), box(c.focus)) << c.ip << " / " << c.mac;
        // The refused box keeps its text as typed, untrimmed.
        EXPECT_EQ(form->boxText(0), QString::fromUtf8(c.ip));
    }
    // No case wrote a row or emitted recordSaved.
    EXPECT_EQ(recordCount(), 0);
    EXPECT_EQ(saved->count(), 0);
}

TEST_F(RecordEditorTest, AddSavesTrimmedUpperCasedAndSwitchesToEdit) {
    open();
    // The IP is saved trimmed, the MAC upper-cased, box 3 trimmed into column 4, and box 15's
    // quotes and line break kept verbatim. 192.168.-1.5 passes the checks that reject
    // 192.168.1.256.
    fill(QStringLiteral("192.168.-1.5 "), QStringLiteral("00-0a-e4-20-53-57"));
    form->setBoxText(3, QStringLiteral("  网络中心 "));
    form->setBoxText(15, QStringLiteral("O'Brien 的 \"机器\"\n第二行"));
    clickSave();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("保存成功！"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("操作成功"));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
    EXPECT_EQ(saved->count(), 1);
    // After the first save the dialog leaves add mode and holds the new record's id, but its
    // caption stays 添加备案信息.
    EXPECT_FALSE(form->addMode());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("添加备案信息"));  // caption stays
    const QString id = form->recordId();
    ASSERT_FALSE(id.isEmpty());
    // Seventeen empty strings, so every column not set below is expected to be stored empty.
    QStringList expected(17);
    expected[0] = id;
    expected[1] = QStringLiteral("192.168.-1.5");
    expected[2] = QStringLiteral("00-0A-E4-20-53-57");
    expected[4] = QStringLiteral("网络中心");
    expected[16] = QStringLiteral("O'Brien 的 \"机器\"\n第二行");
    EXPECT_EQ(stored(id), expected);
    // Box 0 keeps the trailing space as typed, while box 1 shows the upper-cased MAC. originalIp
    // takes the trimmed stored value.
    EXPECT_EQ(form->boxText(0), QStringLiteral("192.168.-1.5 "));  // the box keeps what was typed
    EXPECT_EQ(form->boxText(1), QStringLiteral("00-0A-E4-20-53-57"));
    EXPECT_EQ(form->originalIp(), QStringLiteral("192.168.-1.5"));

    // A second save updates the same record instead of adding another.
    form->setBoxText(6, QStringLiteral("WS01"));
    clickSave();
    EXPECT_EQ(saved->count(), 2);
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(form->recordId(), id);
    EXPECT_EQ(stored(id).value(7), QStringLiteral("WS01"));
}

TEST_F(RecordEditorTest, AddRefusesAFiledIpOrMac) {
    // Add mode refuses a new record whose IP, or whose MAC, is already filed. Each refusal is a 提示
    // warning. No row is added and the dialog stays in add mode.
    addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-11-22-33-44-55"));
    open();
    fill(QStringLiteral("10.0.0.1"), QStringLiteral("00-11-22-33-44-66"));
    clickSave();
    fill(QStringLiteral("10.0.0.2"), QStringLiteral("00-11-22-33-44-55"));
    clickSave();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("备案表中已存在[10.0.0.1]此IP"));
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("备案表中已存在[00-11-22-33-44-55]此MAC"));
    for (const auto& s : prompter.shown) {
        EXPECT_EQ(s.title, QStringLiteral("提示"));
        EXPECT_EQ(s.icon, Prompter::Icon::Warning);
    }
    EXPECT_EQ(recordCount(), 1);
    EXPECT_EQ(saved->count(), 0);
    EXPECT_TRUE(form->addMode());
}

TEST_F(RecordEditorTest, EditChecksOnlyChangedValues) {
    // Two records already sharing an IP, as an import may leave them.
    const QString a = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-0A"));
    addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-0B"));
    const QString c = addRecord(QStringLiteral("10.0.0.3"), QStringLiteral("00-00-00-00-00-0C"));
    open(a);
    form->setBoxText(2, QStringLiteral("R1"));
    clickSave();  // unchanged IP and MAC: no lookup, so the twin does not block it
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("保存成功！"));
    EXPECT_EQ(stored(a).value(3), QStringLiteral("R1"));

    // The IP is changed to record c's and is refused.
    form->setBoxText(0, QStringLiteral("10.0.0.3"));
    clickSave();
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("备案表中已存在[10.0.0.3]此IP"));
    form->setBoxText(0, QStringLiteral("10.0.0.1"));
    // The lower-case MAC is compared, and named in the message, in upper case. So …0c clashes with
    // c's …0C.
    form->setBoxText(1, QStringLiteral("00-00-00-00-00-0c"));
    clickSave();
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("备案表中已存在[00-00-00-00-00-0C]此MAC"));
    form->setBoxText(1, QStringLiteral("00-00-00-00-00-0A"));  // back to its own values
    clickSave();
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("保存成功！"));
    EXPECT_EQ(recordCount(), 3);
    EXPECT_EQ(stored(c).value(1), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(form->recordId(), a);
}

// Imports and loaded scan files file MACs in lower case; such a record must still save.
TEST_F(RecordEditorTest, ARecordWithALowerCaseMacIsNotItsOwnDuplicate) {
    // A save with nothing changed upper-cases the stored MAC without refusing the record as its
    // own duplicate.
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-0a-e4-20-53-57"));
    open(id);
    clickSave();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("保存成功！"));
    EXPECT_EQ(stored(id).value(2), QStringLiteral("00-0A-E4-20-53-57"));

    // Its IP changed and its MAC as it was: only the IP is a new value.
    addRecord(QStringLiteral("10.0.0.7"), QStringLiteral("00-00-00-00-00-07"));
    const QString other =
        addRecord(QStringLiteral("10.0.0.2"), QStringLiteral("aa-bb-cc-dd-ee-ff"));
    open(other);
    form->setBoxText(0, QStringLiteral("10.0.0.3"));
    clickSave();
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("保存成功！"));
    EXPECT_EQ(stored(other).mid(1, 2),
              (QStringList{QStringLiteral("10.0.0.3"), QStringLiteral("AA-BB-CC-DD-EE-FF")}));
    EXPECT_EQ(recordCount(), 3);
}

// In a table whose IDs are not SQLite's row numbers, a second 保存 updates the record just
// added, never the record whose ID equals its row number.
TEST_F(RecordEditorTest, SecondSaveInATableWithForeignIdsUpdatesTheNewRecord) {
    // In SQLite an INT PRIMARY KEY column, unlike INTEGER PRIMARY KEY, is not the row number. The
    // existing rows have IDs 3 and 9 but row numbers 1 and 2. The added row gets row number 3, the
    // same as the other record's ID, and is expected to get ID 10, one past 9. The check at the
    // end shows record 3 is untouched.
    makeForeignTable(QStringLiteral("INT PRIMARY KEY"),
                     {{3, "10.0.0.3", "00-00-00-00-00-03"}, {9, "10.0.0.9", "00-00-00-00-00-09"}});
    const QStringList third = stored(QStringLiteral("3"));
    open();
    fill(QStringLiteral("10.0.0.10"), QStringLiteral("00-00-00-00-00-10"));
    clickSave();
    EXPECT_EQ(form->recordId(), QStringLiteral("10"));
    form->setBoxText(2, QStringLiteral("R10"));
    clickSave();
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("保存成功！"));
    EXPECT_EQ(stored(QStringLiteral("3")), third);
    EXPECT_EQ(stored(QStringLiteral("10")).value(3), QStringLiteral("R10"));
    EXPECT_EQ(recordCount(), 3);
}

TEST_F(RecordEditorTest, LockedPortBoxKeepsTheStoredValue) {
    // The three column names are passed directly as strings. Column 网络接口号 feeds box 5, the
    // read-only box.
    const QString id = addRecord({{QStringLiteral("IP地址"), QStringLiteral("10.0.0.1")},
                                  {QStringLiteral("MAC地址"), QStringLiteral("00-00-00-00-00-01")},
                                  {QStringLiteral("网络接口号"), QStringLiteral("P-17")}});
    open(id);
    // The locked box shows the stored value, and saving writes it back unchanged to column 6.
    EXPECT_EQ(form->boxText(5), QStringLiteral("P-17"));
    clickSave();
    EXPECT_EQ(stored(id).value(6), QStringLiteral("P-17"));
}

TEST_F(RecordEditorTest, AddButtonClearsAndAddsANewRecord) {
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    open(id);
    // 添加 empties all sixteen boxes and switches to add mode. The caption and the loaded id stay
    // until the next save adds a second record under a new id.
    button(2)->click();
    EXPECT_TRUE(form->addMode());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("修改备案信息"));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(form->boxText(i).isEmpty()) << i;
    EXPECT_EQ(form->recordId(), id);
    fill(QStringLiteral("10.0.0.2"), QStringLiteral("00-00-00-00-00-02"));
    clickSave();
    EXPECT_EQ(recordCount(), 2);
    EXPECT_NE(form->recordId(), id);
}

TEST_F(RecordEditorTest, LeavingTheAddressBoxesAppliesTheirRules) {
    open();
    showActive();
    // Tabbing out of the empty IP box warns 无效的IP地址., yet the focus still arrives in box 1.
    box(0)->setFocus(Qt::TabFocusReason);
    box(1)->setFocus(Qt::TabFocusReason);  // leaves the empty IP box
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("无效的IP地址."));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("错误"));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(QApplication::focusWidget(), box(1));  // the focus goes where it was sent

    // Leaving the MAC box with a valid lower-case MAC upper-cases it silently.
    form->setBoxText(1, QStringLiteral("00-0a-e4-20-53-57"));
    box(2)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(form->boxText(1), QStringLiteral("00-0A-E4-20-53-57"));

    // Mouse focus changes run the check too. The malformed MAC warns and is left as typed.
    box(1)->setFocus(Qt::MouseFocusReason);
    form->setBoxText(1, QStringLiteral("000A-E4-20-53-57"));
    box(3)->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text,
              QStringLiteral("无效的MAC地址!须符合“00-0A-E4-20-53-57”格式"));
    EXPECT_EQ(form->boxText(1), QStringLiteral("000A-E4-20-53-57"));

    // Leaving box 3 checks nothing, so the message count stays at 2.
    box(3)->setFocus(Qt::TabFocusReason);
    box(4)->setFocus(Qt::TabFocusReason);  // other boxes check nothing
    EXPECT_EQ(prompter.shown.size(), 2);
}

TEST_F(RecordEditorTest, DatabaseFailureOnSaveIsReportedAndNothingIsLost) {
    open();
    fill(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    {
        // The file is overwritten after the dialog opened, so only the save meets the broken
        // database.
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage");
    }
    clickSave();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("运行错误"));
    // The error text begins with 错误：, the not-a-database code and CRLF. The dialog stays in add
    // mode with its typed text intact.
    EXPECT_TRUE(
        prompter.shown[0].text.startsWith(QStringLiteral("错误：%1\r\n").arg(kDbErrNotADatabase)));
    EXPECT_EQ(saved->count(), 0);
    EXPECT_TRUE(form->addMode());
    EXPECT_EQ(form->boxText(0), QStringLiteral("10.0.0.1"));
}

// A record that could not be loaded is never written: its boxes are empty, and saving them
// would blank the record.
TEST_F(RecordEditorTest, AfterAFailedLoadNothingIsSaved) {
    Fields all;
    // all[0] and all[1] are columns 1 and 2, replaced with a valid IP and MAC so that a save would
    // pass validation.
    for (int i = 1; i < 17; ++i) all << qMakePair(FilingColumns()[i], QStringLiteral("v%1").arg(i));
    all[0].second = QStringLiteral("10.0.0.1");
    all[1].second = QStringLiteral("00-00-00-00-00-01");
    const QString id = addRecord(all);
    const QStringList before = stored(id);
    const QByteArray good = testing::ReadBytes(dbPath());
    const auto writeFile = [this](const QByteArray& bytes) {
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Garbage makes the load in open fail with one 运行错误 and loadFailed set. The good bytes are
    // then restored, so only the editor's own guard can stop the save.
    writeFile("garbage");
    open(id);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("运行错误"));
    EXPECT_TRUE(form->loadFailed());

    writeFile(good);
    fill(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    clickSave();
    // The save adds no message, emits nothing and leaves the stored row as before.
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(saved->count(), 0);
    EXPECT_EQ(stored(id), before);
}

TEST_F(RecordEditorTest, EditingARecordRemovedMeanwhileIsReportedNotSaved) {
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    open(id);
    // The record is deleted behind the open editor. The save must report 运行错误 and not create it
    // again.
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(RecordById(id)));
    ASSERT_TRUE(SharedRecordset().Delete());
    CloseDB();
    clickSave();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("运行错误"));
    EXPECT_EQ(saved->count(), 0);
    EXPECT_EQ(recordCount(), 0);
}

// Another administrator changed the record after it was opened here: the save is refused with
// what changed, and the other's change stays.
TEST_F(RecordEditorTest, EditingARecordChangedMeanwhileIsRefusedNamingWhatChanged) {
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01"));
    open(id);
    // Another store changes column 4 (使用部门, box 3) while the editor changes box 4 (column 5). The
    // save is refused naming 使用部门, column 4 keeps their value, and column 5 stays empty.
    FilingRecord theirs;
    ASSERT_TRUE(ProgramFilingStore().record(id, theirs));
    theirs.values[4] = QStringLiteral("财务部");
    ASSERT_TRUE(ProgramFilingStore().update(theirs));
    form->setBoxText(4, QStringLiteral("张三"));
    clickSave();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("已被他人修改（使用部门）")))
        << prompter.shown[0].text.toStdString();
    EXPECT_EQ(saved->count(), 0);
    EXPECT_EQ(stored(id).value(4), QStringLiteral("财务部"));
    EXPECT_EQ(stored(id).value(5), QString());
}

}  // namespace
}  // namespace zelvarin
