#pragma once

// Where downloads go and what may run of them: the application's update must be a
// Debian package (handed to the desktop's package installer), a device's update an
// updater program for this machine (run as the user, without arguments).

#include <QString>

#include <atomic>
#include <sys/types.h>

namespace tivrel::online {

enum class InstallerKind { DebianPackage, NativeProgram, WindowsProgram, Unknown };

// By the file's first bytes.
InstallerKind InspectInstaller(const QString& path);

// $XDG_CACHE_HOME/tivrel/UpdateData, private to the user (0700); empty when it cannot
// be made so.
QString UpdateFolder();
// Overrides the cache home (tests); empty removes the override.
void SetCacheHomeOverride(const QString& folder);

// Hands a package to the desktop (`xdg-open`, found on PATH) without waiting.
bool OpenInPackageInstaller(const QString& path);

// Starts path without arguments; the process id, or -1.
pid_t StartUpdater(const QString& path);
// Waits for pid until it ends (true) or stop is set (false; it runs on).
bool WaitForUpdater(pid_t pid, const std::atomic_bool& stop);

} // namespace tivrel::online
