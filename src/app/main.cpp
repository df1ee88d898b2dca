// Start-up: the application and the main window. Zelvarin takes no command line.
#include "gui/filing/filing_wiring.h"
#include "gui/main_window/form1.h"
#include "gui/monitor/monitor_wiring.h"
#include "gui/widgets/program_look.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvarin"));
    zelvarin::ApplyProgramLook(app);

    zelvarin::Form1 window;
    zelvarin::AttachFilingList(window);
    zelvarin::AttachMonitor(window);
    window.show();
    return app.exec();
}
