/*
 * Puts file choosing behind the prompter and adds what Qt's save dialog lacks. ChooseFile asks
 * CurrentPrompter for a path and, for a save to a file not yet on disk, asks whether to create it,
 * reopening the dialog on any answer but Yes. RunFileDialog builds the QFileDialog itself and uses
 * DefaultSuffixOf to give a bare typed name the selected filter's suffix.
 */
#include "gui/widgets/file_chooser.h"

#include "gui/widgets/prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace zelvarin {

QString DefaultSuffixOf(const QString& nameFilter) {
    // Matches the first "(*.ext" that a blank or ")" follows: "扫描文件 (*.ipm)" gives "ipm" and "(*.a
    // *.b)" gives "a", while "(*.*)" and "(*.tar.gz)" match nothing and give empty text.
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^ .*?()]+)[ )]"));
    const QRegularExpressionMatch m = firstPattern.match(nameFilter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString ChooseFile(QWidget* owner, const FileDialogRequest& request, bool fullPath) {
    for (;;) {
        // Blanks at either end are dropped first, so a path of blanks alone counts as a cancel.
        const QString path = CurrentPrompter().chooseFile(owner, request).trimmed();
        if (path.isEmpty()) return QString();
        // Qt's save dialog has no question before a new file is made: ask it here, and
        // go back to the dialog on No.
        if (request.save && !QFileInfo::exists(path) &&
            CurrentPrompter().message(
                owner, path + QStringLiteral("\r\n该文件不存在。\r\n要创建该文件吗?"),
                request.title, Prompter::Icon::Warning, Prompter::Yes | Prompter::No,
                Prompter::Yes) != Prompter::Yes)
            continue;
        // With fullPath false only the last part of the path is returned, e.g. "a.ipm" for
        // "/tmp/a.ipm".
        return fullPath ? path : QFileInfo(path).fileName();
    }
}

QString RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, request.title, request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(request.nameFilters);
    if (!request.nameFilters.isEmpty()) {
        dialog.selectNameFilter(request.nameFilters.first());
        dialog.setDefaultSuffix(DefaultSuffixOf(request.nameFilters.first()));
    }
    // Keeps the default suffix in step with whichever filter the user picks later, since only the
    // first filter's suffix was set above.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& f) { dialog.setDefaultSuffix(DefaultSuffixOf(f)); });
    if (dialog.exec() != QDialog::Accepted) return QString();
    // value(0) gives empty text when the dialog was accepted with nothing selected.
    return dialog.selectedFiles().value(0);
}

}  // namespace zelvarin
