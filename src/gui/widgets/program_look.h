#pragma once

class QApplication;

namespace zelvarin {

// The style and font the main window was planned with: Fusion, and a 9-point font that
// holds Chinese and Latin alike (a CJK sans where one is installed). Its fixed positions
// assume them, so the look does not follow the desktop's theme.
void ApplyProgramLook(QApplication& app);

// Qt's own texts (dialog buttons, the file dialog) in simplified Chinese, like the rest of
// the program, whatever the system's locale. False when the translation is not installed.
bool LoadQtTranslations(QApplication& app);

}  // namespace zelvarin
