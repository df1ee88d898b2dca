// The desktop's opener: a file it cannot open is not silently lost.
#include "gui/widgets/file_opener.h"

#include "common/fake_prompter.h"
#include "common/qt_gtest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

// xdg-mime names an application for every type; xdg-open exits with `status`, as it does
// when that application cannot be started.
class FakeXdgTools {
  public:
    explicit FakeXdgTools(int status) : path_(qgetenv("PATH")) {
        write("xdg-mime", "#!/bin/sh\necho fake.desktop\n");
        write("xdg-open", QByteArray("#!/bin/sh\nexit ") + QByteArray::number(status) + "\n");
        qputenv("PATH", QFile::encodeName(bin_.path()) + ":" + path_);
    }
    ~FakeXdgTools() { qputenv("PATH", path_); }

  private:
    void write(const char* name, const QByteArray& script) {
        QFile f(bin_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir bin_;
    QByteArray path_;
};

TEST(DesktopOpener, SaysWhereTheFileIsWhenTheApplicationCannotOpenIt) {
    testing::FakePrompter prompter;
    QTemporaryDir dir;
    const QString report = dir.filePath("report.html");
    const struct {
        int status;
        bool told;
    } cases[] = {{0, false}, {3, true}, {4, true}};
    for (const auto& c : cases) {
        FakeXdgTools tools(c.status);
        prompter.shown.clear();
        OpenOrSayWhere(nullptr, report);
        ASSERT_EQ(prompter.shown.size(), c.told ? 1 : 0) << c.status;
        if (c.told) {
            EXPECT_TRUE(prompter.shown[0].text.endsWith(report));
        }
    }
}

}  // namespace
}  // namespace zelvarin
