// Start-up: the application and the main window. The one option, --db FILE|URI, opens another
// register than ipmac.mdb (a shared one on a PostgreSQL server).
#include "core/filing/database.h"
#include "core/filing/db_location.h"
#include "gui/main_window/main_window.h"
#include "gui/widgets/program_look.h"
#include "gui/widgets/prompter.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv) {
    zelvarin::ClearLibpqEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QApplication::setOrganizationName(QStringLiteral("Zelvarin"));
    zelvarin::ApplyProgramLook(app);
    zelvarin::LoadQtTranslations(app);

    const QStringList args = app.arguments();
    // --db wins over the register chosen in 数据库连接... last time.
    const qsizetype at = args.indexOf(QStringLiteral("--db"));
    const QString chosen = QSettings().value(QStringLiteral("database/location")).toString();
    if (at > 0 || !chosen.isEmpty()) {
        const QString location = at > 0 ? args.value(at + 1) : chosen;
        QString error;
        if (location.isEmpty() ||
            (zelvarin::IsPostgresUri(location) && !zelvarin::ParsePostgresUri(location, &error))) {
            zelvarin::CurrentPrompter().message(
                nullptr, error.isEmpty() ? QStringLiteral("--db 后缺少数据库") : error,
                QStringLiteral("Zelvarin"), zelvarin::Prompter::Icon::Critical);
            return 2;
        }
        if (const auto target = zelvarin::ParsePostgresUri(location, nullptr);
            target && !target->warning.isEmpty())
            zelvarin::CurrentPrompter().message(nullptr, target->warning,
                                                QStringLiteral("Zelvarin"),
                                                zelvarin::Prompter::Icon::Warning);
        zelvarin::SetDatabaseFile(location);
    }

    zelvarin::MainWindow window;
    // Closing the window ends the program, also while it is hidden in the notification area.
    QObject::connect(&window, &zelvarin::MainWindow::closing, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
