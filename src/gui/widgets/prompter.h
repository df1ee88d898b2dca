#pragma once

#include <QString>

class QWidget;

namespace zelvarin {

struct FileDialogRequest;

// Every question or notice a window puts to the user goes through here, so tests can
// answer instead of a person. Production shows QMessageBox.
class Prompter {
  public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

    virtual ~Prompter() = default;
    // Returns the button chosen (Cancel when the box is closed without a choice).
    // An empty title shows the program's title, "Zelvarin".
    virtual int message(QWidget* parent, const QString& text, const QString& title, Icon icon,
                        int buttons = Ok, int defaultButton = Ok) = 0;
    // Shows a file dialog; the chosen path, or empty text when cancelled.
    virtual QString chooseFile(QWidget* owner, const FileDialogRequest& request) = 0;
};

// The prompter in force; the QMessageBox one unless a test installed another.
Prompter& CurrentPrompter();
// Installs a prompter (nullptr restores the default); returns the previous one.
Prompter* SetPrompter(Prompter* prompter);

// The "运行错误" box: "错误：" + number + CR LF + description, exclamation icon.
void ShowRunError(QWidget* parent, int number, const QString& description);

}  // namespace zelvarin
