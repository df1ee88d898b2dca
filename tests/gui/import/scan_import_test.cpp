// Filing scan rows from the main window: the single-row transfer and the import window.
#include "gui/import/scan_import_dialog.h"
#include "gui/import/scan_import_names.h"
#include "gui/main_window/main_window.h"

#include "common/fake_prompter.h"
#include "common/filing_window_fixture.h"
#include "common/main_window_ui.h"
#include "common/qt_gtest.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zelvarin {
namespace {

using testing::Control;
using testing::FakePrompter;

// Answers like FakePrompter and lets a test look at the window at the moment a box opens.
class WatchingPrompter : public FakePrompter {
  public:
    int message(QWidget* parent, const QString& text, const QString& title, Icon icon, int buttons,
                int defaultButton) override {
        if (onMessage) onMessage(text);
        return FakePrompter::message(parent, text, title, icon, buttons, defaultButton);
    }
    std::function<void(const QString&)> onMessage;
};

class ScanImportTest : public testing::FilingWindowTest {
  protected:
    void SetUp() override {
        FilingWindowTest::SetUp();
        filed = addRecord({{"IP地址", "10.0.0.5"},
                           {"MAC地址", "00-00-00-00-00-50"},
                           {"房间号", "301"},
                           {"计算机名", "OLD"}});
        openWindow();
    }

    void fillScanList(const QStringList& ips) {
        ui->scanList->clear();
        int n = 0;
        for (const QString& ip : ips) {
            ++n;
            new QTreeWidgetItem(ui->scanList,
                                {QString::number(n), ip,
                                 QStringLiteral("00-00-00-00-00-%1").arg(n, 2, 10, QChar('0')),
                                 QStringLiteral("PC%1").arg(n), QStringLiteral("WG")});
        }
    }
    QStringList filedIps() const {
        QStringList out;
        for (int i = 0; i < ui->filingList->topLevelItemCount(); ++i)
            out << ui->filingList->topLevelItem(i)->text(1);
        return out;
    }
    // IP|MAC|room|computer name|workgroup of each record in ID order, read from the table.
    QStringList records() {
        QStringList out;
        if (!OpenDB()) return out;
        if (OpenShared(AllRecordsById()))
            for (Recordset& rs = SharedRecordset(); !rs.Eof(); rs.MoveNext())
                out << QStringList{rs.Value("IP地址"), rs.Value("MAC地址"), rs.Value("房间号"),
                                   rs.Value("计算机名"), rs.Value("工作组名")}
                           .join('|');
        CloseDB();
        return out;
    }
    // Opens the import window from the menu and runs `inWindow` on it once it is up; the
    // window is closed afterwards.
    void withImportWindow(const std::function<void(ScanImportDialog&)>& inWindow) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ScanImportDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inWindow(*dialog);
            ran = true;
            Control<QPushButton>(*dialog, names::kScanImportCloseButton)->click();
        });
        ui->fileAllScanRowsAction->trigger();
        EXPECT_TRUE(ran);
    }

    WatchingPrompter prompter;
    QString filed;
};

TEST_F(ScanImportTest, ImportWindowOpensWithItsDefaultsAndOneMatchKeyChecked) {
    withImportWindow([](ScanImportDialog& w) {
        EXPECT_EQ(w.objectName(), names::kScanImportDialog);
        EXPECT_EQ(w.windowTitle(), "导入扫描记录到备案表");
        EXPECT_TRUE(w.isModal());
        EXPECT_FALSE(w.windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(Control<QLabel>(w, names::kScanImportStatus)->text(), "状态");
        EXPECT_EQ(Control<QProgressBar>(w, names::kScanImportProgress)->value(), 0);
        EXPECT_EQ(Control<QGroupBox>(w, names::kScanImportOptions)->title(), "导入选项");
        EXPECT_TRUE(Control<QRadioButton>(w, names::kScanImportAsk)->isChecked());
        EXPECT_EQ(Control<QRadioButton>(w, names::kScanImportOverwrite)->text(),
                  "不询问，全部以扫描记录覆盖备案表记录");
        auto* byIp = Control<QCheckBox>(w, names::kScanImportByIp);
        auto* byMac = Control<QCheckBox>(w, names::kScanImportByMac);
        EXPECT_EQ(byIp->text(), "以IP为准");
        EXPECT_EQ(byMac->text(), "以MAC为准");
        const auto keys = [&] { return std::pair(byIp->isChecked(), byMac->isChecked()); };
        EXPECT_EQ(keys(), std::pair(true, false));
        byMac->click();
        EXPECT_EQ(keys(), std::pair(false, true));
        byMac->click();  // unticking one ticks the other
        EXPECT_EQ(keys(), std::pair(true, false));
        byIp->setChecked(false);  // a change by the program holds the pair too
        EXPECT_EQ(keys(), std::pair(false, true));
    });
}

TEST_F(ScanImportTest, AskCancelledAtTheFifthRowKeepsFourAndSaysSo) {
    fillScanList({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"});
    prompter.answers = {Prompter::Cancel};
    bool disabledWhileAsked = false;
    ScanImportDialog* window = nullptr;
    prompter.onMessage = [&](const QString& text) {
        if (!text.startsWith("备案表中有此")) return;
        disabledWhileAsked = window && !window->isEnabled();
        // A timed scan refilling the list meanwhile changes nothing in this run.
        fillScanList({"10.9.9.9"});
    };
    withImportWindow([&](ScanImportDialog& w) {
        window = &w;
        Control<QPushButton>(w, names::kScanImportRunButton)->click();
        ASSERT_EQ(prompter.shown.size(), 2);
        const auto& question = prompter.shown[0];
        EXPECT_EQ(question.text,
                  "备案表中有此 IP地址='10.0.0.5' 记录!您确定还要继续导入吗？\r\n"
                  "点击“是”将覆盖备案记录,“否”将跳过此记录,“取消”则终止本次操作！");
        EXPECT_EQ(question.title, "提示");
        EXPECT_EQ(question.icon, Prompter::Icon::Information);
        EXPECT_EQ(question.buttons, Prompter::Yes | Prompter::No | Prompter::Cancel);
        EXPECT_EQ(question.defaultButton, Prompter::No);
        EXPECT_TRUE(disabledWhileAsked);
        EXPECT_EQ(prompter.shown[1].text, "数据导入成功!");
        EXPECT_EQ(prompter.shown[1].title, "提示");
        EXPECT_EQ(prompter.shown[1].icon, Prompter::Icon::Warning);
        EXPECT_EQ(Control<QLabel>(w, names::kScanImportStatus)->text(), "导入完毕!共导入:4条记录;");
        EXPECT_EQ(Control<QProgressBar>(w, names::kScanImportProgress)->value(), 100);
        EXPECT_TRUE(w.isEnabled());
        // The filing list is rebuilt while the window is still open.
        EXPECT_EQ(filedIps(),
                  (QStringList{"10.0.0.5", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));

        // 导入 runs again on the list as it stands now.
        Control<QRadioButton>(w, names::kScanImportSkip)->click();
        prompter.shown.clear();
        Control<QPushButton>(w, names::kScanImportRunButton)->click();
        EXPECT_EQ(Control<QLabel>(w, names::kScanImportStatus)->text(), "导入完毕!共导入:1条记录;");
    });
    EXPECT_EQ(
        records(),
        (QStringList{"10.0.0.5|00-00-00-00-00-50|301|OLD|", "10.0.0.1|00-00-00-00-00-01||PC1|WG",
                     "10.0.0.2|00-00-00-00-00-02||PC2|WG", "10.0.0.3|00-00-00-00-00-03||PC3|WG",
                     "10.0.0.4|00-00-00-00-00-04||PC4|WG", "10.9.9.9|00-00-00-00-00-01||PC1|WG"}));
}

TEST_F(ScanImportTest, ARunErrorShowsTheBoxAndTheListShowsWhatWasSaved) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "trigger");
        db.setDatabaseName(dbPath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(
            "create trigger refuse before insert on 备案表 when new.IP地址='10.0.0.3' "
            "begin select raise(abort, 'disk says no'); end"));
        db.close();
    }
    QSqlDatabase::removeDatabase("trigger");
    fillScanList({"10.0.0.1", "10.0.0.5", "10.0.0.3", "10.0.0.4"});
    withImportWindow([&](ScanImportDialog& w) {
        Control<QRadioButton>(w, names::kScanImportOverwrite)->click();
        Control<QPushButton>(w, names::kScanImportRunButton)->click();
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].title, "运行错误");
        EXPECT_TRUE(prompter.shown[0].text.startsWith("错误："));
        EXPECT_TRUE(prompter.shown[0].text.contains("\r\n"));
        // A sentence first, the engine's own words after it.
        EXPECT_TRUE(prompter.shown[0].text.contains("\r\n数据不符合数据库的约束"))
            << prompter.shown[0].text.toStdString();
        EXPECT_TRUE(prompter.shown[0].text.contains("详细信息：disk says no"))
            << prompter.shown[0].text.toStdString();
        EXPECT_EQ(Control<QLabel>(w, names::kScanImportStatus)->text(), "状态");
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(filedIps(), (QStringList{"10.0.0.5", "10.0.0.1"}));
    });
    EXPECT_EQ(records(), (QStringList{"10.0.0.5|00-00-00-00-00-02|301|PC2|WG",
                                      "10.0.0.1|00-00-00-00-00-01||PC1|WG"}));
}

TEST_F(ScanImportTest, SingleRowTransferAlwaysByIp) {
    fillScanList({"10.0.0.7", "10.0.0.5"});
    struct Case {
        const char* what;
        int selectedRow;  // -1: none
        std::deque<int> answers;
        QStringList messages;
        bool reloaded;
        QStringList records;
    };
    const QString question =
        "备案表中有此IP地址“ 10.0.0.5 ”!您确定还要继续导入吗？\r\n"
        "点击“是”将覆盖备案记录,“否”将取消本次操作！";
    const Case cases[] = {
        {"no selected row: nothing", -1, {}, {}, false, {"10.0.0.5|00-00-00-00-00-50|301|OLD|"}},
        {"a new address is filed",
         0,
         {},
         {"数据导入成功!"},
         true,
         {"10.0.0.5|00-00-00-00-00-50|301|OLD|", "10.0.0.7|00-00-00-00-00-01||PC1|WG"}},
        {"a filed address, No: nothing written, nothing more said",
         1,
         {Prompter::No},
         {question},
         false,
         {"10.0.0.5|00-00-00-00-00-50|301|OLD|", "10.0.0.7|00-00-00-00-00-01||PC1|WG"}},
        {"a filed address, Yes: three columns overwritten, the others kept",
         1,
         {Prompter::Yes},
         {question, "数据导入成功!"},
         true,
         {"10.0.0.5|00-00-00-00-00-02|301|PC2|WG", "10.0.0.7|00-00-00-00-00-01||PC1|WG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->scanList->clearSelection();
        ui->scanList->setCurrentItem(nullptr);
        if (c.selectedRow >= 0) ui->scanList->topLevelItem(c.selectedRow)->setSelected(true);
        // A reload clears every check mark.
        ui->filingList->topLevelItem(0)->setCheckState(0, Qt::Checked);
        prompter.shown.clear();
        prompter.answers = c.answers;
        ui->fileScanRowAction->trigger();
        QStringList messages;
        for (const auto& m : prompter.shown) messages << m.text;
        EXPECT_EQ(messages, c.messages);
        if (!prompter.shown.isEmpty()) {
            EXPECT_EQ(prompter.shown.first().title, "提示");
            if (prompter.shown.first().text == question) {
                EXPECT_EQ(prompter.shown.first().buttons, Prompter::Yes | Prompter::No);
                EXPECT_EQ(prompter.shown.first().defaultButton, Prompter::No);
            }
        }
        EXPECT_EQ(ui->filingList->topLevelItem(0)->checkState(0) == Qt::Unchecked, c.reloaded);
        EXPECT_FALSE(SharedConnection().isOpen());
        EXPECT_EQ(records(), c.records);
    }
}

}  // namespace
}  // namespace zelvarin
