#include "gui/widgets/file_opener.h"

#include "gui/widgets/prompter.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zelvarin {

namespace {

// xdg-open starts detached, so QDesktopServices only learns that it started. Where
// xdg-mime can tell, a type that no application is registered for is caught beforehand.
bool NoApplicationFor(const QString& path) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return false;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;  // no answer is no proof
    }
    return query.exitStatus() == QProcess::NormalExit &&
           query.readAllStandardOutput().trimmed().isEmpty();
}

class DesktopOpener : public FileOpener {
  public:
    bool open(const QString& path) override {
        if (NoApplicationFor(path)) return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

DesktopOpener desktopOpener;
FileOpener* current = &desktopOpener;

}  // namespace

FileOpener& CurrentFileOpener() {
    return *current;
}

FileOpener* SetFileOpener(FileOpener* opener) {
    FileOpener* previous = current;
    current = opener ? opener : &desktopOpener;
    return previous;
}

void OpenOrSayWhere(QWidget* parent, const QString& path) {
    if (CurrentFileOpener().open(path)) return;
    CurrentPrompter().message(
        parent, QStringLiteral("没有找到能打开此文件的程序。文件已保存到：\r\n") + path,
        QStringLiteral("提示"), Prompter::Icon::Information);
}

}  // namespace zelvarin
