#pragma once

#include <QByteArray>
#include <QString>

namespace zelvarin {

// Starting with the session: an XDG autostart entry, zelvarin.desktop in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart by default).
QString AutostartEntryPath();

// The path as one argument of a desktop entry's Exec key: quoted, with the double quote,
// backquote, dollar and backslash escaped as the quoting rule asks, those backslashes
// escaped once more as a string value needs, and % doubled (a field code otherwise).
QString DesktopExecArgument(const QString& path);

// A complete desktop entry that starts `executable`.
QByteArray AutostartEntry(const QString& executable);

// Writes (on) or removes (off) the entry for `executable`. False when that failed; the
// caller stays silent about it, as the setting always has.
bool SetAutostart(bool on, const QString& executable);
// Whether the entry is there, i.e. whether the program starts with the session.
bool AutostartEnabled();

}  // namespace zelvarin
