/*
 * Checks how a default suffix is taken from a file-dialog filter, and how ChooseFile handles open
 * and save requests. FakePrompter records each dialog request and each message shown, and answers
 * from its queued file names and button answers in order. Open returns the trimmed name, or empty
 * on cancel; saving to a name that does not exist yet asks first whether to create it, and a No
 * answer brings the dialog back.
 */
#include "gui/widgets/file_chooser.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/fake_prompter.h"
#include "common/qt_gtest.h"

using namespace zelvarin;
using zelvarin::testing::FakePrompter;

// Only the first pattern counts and its case is kept: "(*.xls *.xlsx)" gives "xls", while "*" or
// an empty filter gives no suffix.
TEST(FileChooser, TheSuffixOfEachFilter) {
    const struct {
        QString filter;
        QString suffix;
    } cases[] = {
        {"IP&MAC扫描文件 (*.ipm)", "ipm"},
        {"网页文件 (*.html)", "html"},
        {"文本文件 (*.TXT)", "TXT"},
        {"MS EXCEL文件 (*.xls *.xlsx)", "xls"},
        {"所有文件 (*)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultSuffixOf(c.filter), c.suffix) << c.filter.toStdString();
}

namespace {
// Builds a request with a single name filter, with its fields in the order save, filters, title,
// folder.
FileDialogRequest Request(bool save, const QString& filter, const QString& title,
                          const QString& folder) {
    return {save, {filter}, title, folder};
}
}  // namespace

TEST(FileChooser, ModesAnswersAndTheCreateQuestion) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.ipm");
    // Creates an empty file so that one of the save cases overwrites a path that exists.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString fresh = dir.filePath("new.ipm");
    FakePrompter prompter;

    // Open: the request as given, the answer trimmed; cancel gives empty text.
    prompter.files = {"  " + existing + " ", ""};
    EXPECT_EQ(ChooseFile(nullptr,
                         Request(false, "IP&MAC扫描文件 (*.ipm)", "载入扫描文件...", dir.path())),
              existing);
    ASSERT_EQ(prompter.dialogs.size(), 1);
    EXPECT_FALSE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "载入扫描文件...");
    EXPECT_EQ(prompter.dialogs[0].folder, dir.path());
    EXPECT_EQ(prompter.dialogs[0].nameFilters, QStringList{"IP&MAC扫描文件 (*.ipm)"});
    // Takes the second queued answer, the empty one, which stands for cancel.
    EXPECT_EQ(ChooseFile(nullptr, Request(false, "a (*.a)", "t", dir.path())), "");

    // Save over an existing file: no create question (the dialog asked about replacing).
    prompter.files = {existing};
    EXPECT_EQ(ChooseFile(nullptr, Request(true, "a (*.ipm)", "t", dir.path())), existing);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Save to a new file: asked first; No goes back to the dialog, Yes takes the name.
    prompter.files = {fresh, fresh};
    prompter.answers = {Prompter::No, Prompter::Yes};
    // With false as the third argument, the result is the bare file name rather than the full
    // path.
    EXPECT_EQ(ChooseFile(nullptr, Request(true, "a (*.ipm)", "保存扫描结果...", dir.path()), false),
              "new.ipm");
    ASSERT_EQ(prompter.shown.size(), 2);
    // The message is the path followed by two CRLF-separated lines.
    EXPECT_EQ(prompter.shown[0].text, fresh + "\r\n该文件不存在。\r\n要创建该文件吗?");
    EXPECT_EQ(prompter.shown[0].title, "保存扫描结果...");
    EXPECT_EQ(prompter.shown[0].buttons, Prompter::Yes | Prompter::No);
    EXPECT_FALSE(QFile::exists(fresh));  // asking creates nothing
}
