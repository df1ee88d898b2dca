/*
 * Sends every message box and file dialog through one swappable Prompter held behind a file-level
 * pointer. The default prompter builds a QMessageBox, turns the Button flags into Qt's standard
 * buttons with Chinese captions and maps the clicked one back. ShowRunError goes through whichever
 * prompter is current.
 */
#include "gui/widgets/prompter.h"

#include "gui/widgets/file_chooser.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace zelvarin {

namespace {

class MessageBoxPrompter : public Prompter {
  public:
    int message(QWidget* parent, const QString& text, const QString& title, Icon icon, int buttons,
                int defaultButton) override {
        QMessageBox box(parent);
        box.setWindowTitle(title.isEmpty() ? QStringLiteral("Zelvarin") : title);
        // Texts quote addresses and names from the network and the table: never markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        switch (icon) {
            case Icon::None:
                box.setIcon(QMessageBox::NoIcon);
                break;
            case Icon::Information:
                box.setIcon(QMessageBox::Information);
                break;
            case Icon::Warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case Icon::Critical:
                box.setIcon(QMessageBox::Critical);
                break;
            case Icon::Question:
                box.setIcon(QMessageBox::Question);
                break;
        }
        // The table's order is the order the buttons are added. For buttons Yes|No|Cancel with
        // defaultButton No, three buttons appear and No is the default.
        const struct {
            Button ours;
            QMessageBox::StandardButton qt;
            QString text;
        } map[] = {{Ok, QMessageBox::Ok, QStringLiteral("确定")},
                   {Yes, QMessageBox::Yes, QStringLiteral("是(&Y)")},
                   {No, QMessageBox::No, QStringLiteral("否(&N)")},
                   {Cancel, QMessageBox::Cancel, QStringLiteral("取消")}};
        for (const auto& m : map) {
            if (!(buttons & m.ours)) continue;
            box.addButton(m.qt);
            // Replaces Qt's standard caption of the button just added with the Chinese one.
            box.button(m.qt)->setText(m.text);
            if (defaultButton == m.ours) box.setDefaultButton(m.qt);
        }
        // Escape and closing the box then count as Cancel. Any result that matches no table entry
        // also comes back as Cancel below.
        if (buttons & Cancel) box.setEscapeButton(QMessageBox::Cancel);
        const int chosen = box.exec();
        for (const auto& m : map)
            if (chosen == m.qt) return m.ours;
        return Cancel;
    }

    QString chooseFile(QWidget* owner, const FileDialogRequest& request) override {
        return RunFileDialog(owner, request);
    }
};

MessageBoxPrompter defaultPrompter;
// Never null: SetPrompter replaces nullptr with the default.
Prompter* current = &defaultPrompter;

}  // namespace

Prompter& CurrentPrompter() {
    return *current;
}

Prompter* SetPrompter(Prompter* prompter) {
    Prompter* previous = current;
    current = prompter ? prompter : &defaultPrompter;
    return previous;
}

void ShowRunError(QWidget* parent, int number, const QString& description) {
    CurrentPrompter().message(
        parent,
        QStringLiteral("错误：") + QString::number(number) + QStringLiteral("\r\n") + description,
        QStringLiteral("运行错误"), Prompter::Icon::Warning);
}

}  // namespace zelvarin
