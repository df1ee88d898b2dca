#include "gui/widgets/file_chooser.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/qt_gtest.h"

using namespace zelvarin;
using zelvarin::testing::FakePrompter;

TEST(FileChooser, FiltersInQtFormAndTheSuffixOfEach) {
    const struct {
        QString filter;
        QStringList nameFilters;
        QString suffix;  // of the first
    } cases[] = {
        {"IP&MAC扫描文件 (*.ipm)|*.ipm", {"IP&MAC扫描文件 (*.ipm)"}, "ipm"},
        {"网页文件 (*.html)|*.html", {"网页文件 (*.html)"}, "html"},
        {"文本文件 (*.TXT)|*.TXT|", {"文本文件 (*.TXT)"}, "TXT"},
        {"MS EXCEL文件 (*.xls *.xlsx)|*.xls;*.xlsx", {"MS EXCEL文件 (*.xls *.xlsx)"}, "xls"},
        {"a|*.a|c|*.c", {"a (*.a)", "c (*.c)"}, "a"},
        {"所有文件|*", {"所有文件 (*)"}, ""},
    };
    for (const auto& c : cases) {
        const QStringList filters = DialogNameFilters(c.filter);
        EXPECT_EQ(filters, c.nameFilters) << c.filter.toStdString();
        EXPECT_EQ(DefaultSuffixOf(filters.value(0)), c.suffix) << c.filter.toStdString();
    }
}

TEST(FileChooser, ModesAnswersAndTheCreateQuestion) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.ipm");
    QFile(existing).open(QIODevice::WriteOnly);
    const QString fresh = dir.filePath("new.ipm");
    FakePrompter prompter;

    // Neither save nor open: no dialog at all.
    EXPECT_EQ(ShowFileDialog(nullptr, 2, "a|*.a", "t", dir.path()), "");
    EXPECT_TRUE(prompter.dialogs.isEmpty());

    // Open: the request as given, the answer trimmed; cancel gives empty text.
    prompter.files = {"  " + existing + " ", ""};
    EXPECT_EQ(
        ShowFileDialog(nullptr, 0, "IP&MAC扫描文件 (*.ipm)|*.ipm", "载入扫描文件...", dir.path()),
        existing);
    ASSERT_EQ(prompter.dialogs.size(), 1);
    EXPECT_FALSE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "载入扫描文件...");
    EXPECT_EQ(prompter.dialogs[0].folder, dir.path());
    EXPECT_EQ(prompter.dialogs[0].nameFilters, QStringList{"IP&MAC扫描文件 (*.ipm)"});
    EXPECT_EQ(ShowFileDialog(nullptr, 0, "a|*.a", "t", dir.path()), "");

    // Save over an existing file: no create question (the dialog asked about replacing).
    prompter.files = {existing};
    EXPECT_EQ(ShowFileDialog(nullptr, 1, "a|*.ipm", "t", dir.path()), existing);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Save to a new file: asked first; No goes back to the dialog, Yes takes the name.
    prompter.files = {fresh, fresh};
    prompter.answers = {Prompter::No, Prompter::Yes};
    EXPECT_EQ(ShowFileDialog(nullptr, 1, "a|*.ipm", "保存扫描结果...", dir.path(), false),
              "new.ipm");
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text, fresh + "\r\n该文件不存在。\r\n要创建该文件吗?");
    EXPECT_EQ(prompter.shown[0].title, "保存扫描结果...");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Yes | Prompter::No);
    EXPECT_FALSE(QFile::exists(fresh));  // asking creates nothing
}
