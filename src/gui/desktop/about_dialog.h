#pragma once

#include <QDialog>

namespace zelvarin {

// The about box: banner, title, version, what the program does, a notice, and the database
// file in use (selectable, so an administrator can tell which ipmac.mdb this is).
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    AboutDialog(const QString& databasePath, QWidget* parent = nullptr);

    // "版本 " + major.minor.patch.
    static QString VersionText();
};

// Shows the about box modally; afterwards the window comes to the front, unless it is
// hidden in the notification area.
void ShowAboutBox(QWidget* window, const QString& databasePath);

}  // namespace zelvarin
