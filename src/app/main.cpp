// Start-up: the application and the main window. Zelvarin takes no command line.
#include "app/form1.h"
#include "filing/filing_wiring.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvarin"));
    // The window is planned in fixed positions, so its look must not depend on the desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSize(9);
    QApplication::setFont(font);

    zelvarin::Form1 window;
    zelvarin::AttachFilingList(window);
    window.show();
    return app.exec();
}
