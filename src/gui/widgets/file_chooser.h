#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zelvarin {

// What a file dialog is asked for: the prompter shows it (tests answer it instead).
struct FileDialogRequest {
    bool save = false;        // false: open an existing file
    QStringList nameFilters;  // Qt's form, "description (*.a *.b)", the first one selected
    QString title;
    QString folder;  // where the dialog starts
};

// The suffix a name typed without one receives: the first pattern's, e.g. "ipm" for
// "扫描文件 (*.ipm)"; empty when the pattern names no single suffix.
QString DefaultSuffixOf(const QString& nameFilter);

// Picks a file through the prompter. The save dialog asks before replacing a file and before
// creating a new one. Returns the chosen path (or its file name alone, fullPath false)
// without blanks at either end, or empty text on cancel.
QString ChooseFile(QWidget* owner, const FileDialogRequest& request, bool fullPath = true);

// The production dialog behind Prompter::chooseFile: QFileDialog with the request's mode,
// filters and title, the selected filter's suffix for names typed without one, and Qt's
// own overwrite question.
QString RunFileDialog(QWidget* owner, const FileDialogRequest& request);

}  // namespace zelvarin
