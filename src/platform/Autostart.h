#pragma once

// "Start with the desktop session": an entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart) that starts the program in the tray at login.

#include <QString>

namespace tivrel::autostart {

// $XDG_CONFIG_HOME/autostart/org.tivrel.Tivrel.desktop
QString EntryPath();
bool IsOn();
// Writes or removes the entry; false with *error when the folder cannot be written.
bool SetOn(bool on, QString* error = nullptr);
// The entry's text for a program started as command (the binary, unquoted).
QString EntryText(const QString& command);

} // namespace tivrel::autostart
