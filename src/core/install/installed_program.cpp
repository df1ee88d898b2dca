/*
 * Decides whether the running program is the installed copy by comparing its executable's folder
 * with the bindir fixed at build time, and returns the helper's build-time path.
 */
#include "core/install/installed_program.h"

#include "core/install/install_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zelvarin {

namespace {

// canonicalFilePath is empty for a folder that does not exist; such a folder is then compared in
// its cleaned form.
QString Resolved(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

bool IsInstalledProgramFolder(const QString& programFolder, const QString& installedBinDir) {
    // An empty folder on either side never matches.
    if (programFolder.isEmpty() || installedBinDir.isEmpty()) return false;
    return Resolved(programFolder) == Resolved(installedBinDir);
}

bool RunsInstalled() {
    if (!QCoreApplication::instance()) return false;
    return IsInstalledProgramFolder(QCoreApplication::applicationDirPath(),
                                    QStringLiteral(ZELVARIN_INSTALL_BINDIR));
}

QString InstalledHelperPath() {
    return QStringLiteral(ZELVARIN_INSTALL_HELPER);
}

}  // namespace zelvarin
