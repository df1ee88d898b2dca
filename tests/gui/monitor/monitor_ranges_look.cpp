// Not a test: a picture of 监控范围 with two further ranges, grabbed from the widget itself, so
// it works on the offscreen platform too.
// Usage, inside scripts/in-netns.sh: monitor_ranges_look <output.png>
#include "core/monitor/monitor_ranges.h"
#include "gui/monitor/monitor_ranges_dialog.h"
#include "gui/widgets/program_look.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace zelvarin;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // The settings it shows are its own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QApplication::setOrganizationName(QStringLiteral("Zelvarin"));
    ApplyProgramLook(app);
    LoadQtTranslations(app);
    QSettings().setValue(QLatin1String(kExtraRangesKey),
                         QStringList{QStringLiteral("192.168.1 1 254 arp"),
                                     QStringLiteral("10.20.0 100 199 netbios")});

    MonitorRangesDialog dialog({"192", "168", "0", "1", "255"}, ScanMethod::Udp137);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
    QTest::qWait(200);
    return dialog.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
