#include "gui/widgets/file_opener.h"

#include "gui/widgets/prompter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zelvarin {

namespace {

// Where xdg-mime can tell, a type that no application is registered for is caught before
// anything is started.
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

// How long xdg-open has to fail before the file counts as handed over: without a desktop
// of its own, it runs the application in the foreground for as long as the file is open.
constexpr int kVerdictMs = 1500;

// xdg-open's exit status tells when the application it picked cannot be started.
bool RunXdgOpen(const QString& xdgOpen, const QString& path) {
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start(xdgOpen, {path});
    if (!opener->waitForStarted(3000)) {
        delete opener;
        return false;
    }
    if (opener->waitForFinished(kVerdictMs)) {
        const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
        opener->deleteLater();
        return opened;
    }
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    return true;
}

class DesktopOpener : public FileOpener {
  public:
    bool open(const QString& path) override {
        if (NoApplicationFor(path)) return false;
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!xdgOpen.isEmpty()) return RunXdgOpen(xdgOpen, path);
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
