#pragma once

#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"

// Answers every question with its default button and every file dialog with a cancel, so a
// benchmark measures the work and not a person.
class SilentPrompter : public zelvarin::Prompter {
  public:
    int message(QWidget*, const QString&, const QString&, Icon, int, int defaultButton) override {
        return defaultButton;
    }
    QString chooseFile(QWidget*, const zelvarin::FileDialogRequest&) override { return QString(); }
};
