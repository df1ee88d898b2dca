#pragma once

#include <QString>

class QWidget;

namespace zelvarin {

// Opens a written file in the application the desktop registers for its type, so the user
// sees a report or a workbook at once. Tests install their own.
class FileOpener {
  public:
    virtual ~FileOpener() = default;
    // False when the file certainly could not be opened (no application for its type, or
    // the desktop refused); true when it was handed over.
    virtual bool open(const QString& path) = 0;
};

FileOpener& CurrentFileOpener();
// Installs an opener (nullptr restores the desktop's); returns the previous one.
FileOpener* SetFileOpener(FileOpener* opener);

// Opens path; when that fails, says where the file was saved, so the user can find it.
void OpenOrSayWhere(QWidget* parent, const QString& path);

}  // namespace zelvarin
