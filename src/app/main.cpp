// Start-up: the application and the main window. Zelvarin takes no command line.
#include "gui/main_window/main_window.h"
#include "gui/widgets/program_look.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QApplication::setOrganizationName(QStringLiteral("Zelvarin"));
    zelvarin::ApplyProgramLook(app);
    zelvarin::LoadQtTranslations(app);

    zelvarin::MainWindow window;
    // Closing the window ends the program, also while it is hidden in the notification area.
    QObject::connect(&window, &zelvarin::MainWindow::closing, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
