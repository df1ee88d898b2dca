/*
 * Gives the whole application the Fusion style, a 9-point font from the first installed CJK family
 * in a fixed list, and Qt's own texts in simplified Chinese.
 */
#include "gui/widgets/program_look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

namespace zelvarin {

void ApplyProgramLook(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = app.font();
    const QStringList installed = QFontDatabase::families();
    // The families are tried in order. If none is installed, the current family stays and is only
    // set to 9 points.
    for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Source Han Sans SC"}) {
        if (installed.contains(QString::fromLatin1(family))) {
            font.setFamily(QString::fromLatin1(family));
            break;
        }
    }
    font.setPointSize(9);
    app.setFont(font);
}

bool LoadQtTranslations(QApplication& app) {
    // Parented to the app so that, once installed, it outlives this call; a failed load deletes it
    // at once.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace zelvarin
