/*
 * Manages the program's XDG autostart entry. It builds the path under the user's config folder and
 * a desktop entry whose Exec line quotes the executable. It then writes or deletes that file.
 * Whether the file exists is the setting itself.
 */
#include "gui/desktop/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zelvarin {

QString AutostartEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/zelvarin.desktop");
}

QString DesktopExecArgument(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        // Example: /opt/a$b gives Exec="/opt/a\\$b". One backslash comes from the quoting rule and
        // the other escapes it again for the string value.
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\") + c;  // \" in the argument, its \ escaped again
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\\\");  // \\ in the argument, each \ escaped again
        else if (c == u'%')
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray AutostartEntry(const QString& executable) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Zelvarin\n"
               "Comment=局域网IP-MAC监视\n"
               "Exec=%1\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(DesktopExecArgument(executable))
        .toUtf8();
}

bool SetAutostart(bool on, const QString& executable) {
    const QString path = AutostartEntryPath();
    // Turning it off also succeeds when the entry is already absent.
    if (!on) return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // QSaveFile writes a temporary file and replaces the entry only on commit(), so a failed write
    // leaves any earlier entry untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(AutostartEntry(executable));
    return file.commit();
}

bool AutostartEnabled() {
    return QFileInfo::exists(AutostartEntryPath());
}

}  // namespace zelvarin
