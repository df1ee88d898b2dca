/*
 * Asks the Yes / No / Cancel question about a filed duplicate, with No as the default button. Yes
 * and Cancel map to their own answers; every other result, the No button or a closed box, becomes
 * No.
 */
#include "gui/import/import_prompts.h"

#include "gui/widgets/prompter.h"

namespace zelvarin {

DuplicateAnswer AskAboutDuplicate(QWidget* parent, const QString& condition) {
    switch (CurrentPrompter().message(parent, DuplicateQuestionText(condition),
                                      QStringLiteral("提示"), Prompter::Icon::Information,
                                      Prompter::Yes | Prompter::No | Prompter::Cancel,
                                      Prompter::No)) {
        case Prompter::Yes:
            return DuplicateAnswer::Yes;
        case Prompter::Cancel:
            return DuplicateAnswer::Cancel;
        default:
            return DuplicateAnswer::No;
    }
}

}  // namespace zelvarin
