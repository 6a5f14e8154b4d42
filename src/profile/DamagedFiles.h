#pragma once

// A data file that exists but cannot be read is the user's data all the same: it is
// kept aside under a new name before anything replaces it, and whoever listens (the
// window, which tells the user) hears of it once per file.

#include <QString>

#include <functional>

// Renames path to "NAME.damaged-YYYYMMDD-HHMMSS" (with a number added if that is
// taken) and tells the listener. Returns the copy's path, or empty when path does
// not exist or cannot be renamed.
QString SetDamagedFileAside(const QString& path);

// The listener is called on the thread that set the file aside. Empty: none.
using DamagedFileListener = std::function<void(const QString& path, const QString& copy)>;
void SetDamagedFileListener(DamagedFileListener listener);
