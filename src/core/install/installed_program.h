#pragma once

// An installed program (its executable in the install prefix's bindir) keeps its helper in
// the fixed, root-owned helper folder and its database in the per-user folder; a program run
// from a build tree or a copied folder keeps both beside its executable.

#include <QString>

namespace zelvarin {

// Whether `programFolder` is `installedBinDir`, symbolic links resolved (/bin and /usr/bin
// are one folder on a merged-/usr system).
bool IsInstalledProgramFolder(const QString& programFolder, const QString& installedBinDir);

// Whether this process's executable lies in the compiled-in bindir. False without an
// application object.
bool RunsInstalled();

// The helper's compiled-in absolute path, e.g. /usr/lib/zelvarin/zelvarin-netraw.
QString InstalledHelperPath();

}  // namespace zelvarin
