#pragma once

#include "gui/widgets/file_chooser.h"
#include "gui/widgets/prompter.h"

#include <QString>
#include <QVector>

#include <deque>

namespace zelvarin::testing {

// Records every message and file dialog and answers from queues (a message: the default
// button when empty; a file dialog: cancel when empty). Installs itself for its lifetime.
class FakePrompter : public Prompter {
  public:
    struct Shown {
        QString text;
        QString title;
        Icon icon;
        int buttons;
        int defaultButton;
    };
    FakePrompter() : previous_(SetPrompter(this)) {}
    ~FakePrompter() override { SetPrompter(previous_); }

    int message(QWidget*, const QString& text, const QString& title, Icon icon, int buttons,
                int defaultButton) override {
        shown.push_back({text, title, icon, buttons, defaultButton});
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return defaultButton;
    }

    QString chooseFile(QWidget*, const FileDialogRequest& request) override {
        dialogs.push_back(request);
        if (files.empty()) return QString();
        const QString f = files.front();
        files.pop_front();
        return f;
    }

    QVector<Shown> shown;
    std::deque<int> answers;
    QVector<FileDialogRequest> dialogs;
    std::deque<QString> files;

  private:
    Prompter* previous_;
};

}  // namespace zelvarin::testing
