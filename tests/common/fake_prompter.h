#pragma once

#include "gui/widgets/prompter.h"

#include <QString>
#include <QVector>

#include <deque>

namespace zelvarin::testing {

// Records every message and answers from a queue (Ok/first button when empty).
// Installs itself for its lifetime.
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

    QVector<Shown> shown;
    std::deque<int> answers;

  private:
    Prompter* previous_;
};

}  // namespace zelvarin::testing
