/*
 * Classifies a downloaded file by its first 64 bytes, keeps a per-user folder for downloads, and
 * starts or hands off installers. UpdateFolder reads the cache home under the mutex that
 * SetCacheHomeOverride also takes, creates the folder, and restricts it to its owner. StartUpdater
 * makes a file executable and spawns it, and WaitForUpdater polls that process until it ends or
 * stop is set. The native-program check compares the ELF header with this build's own architecture
 * constants.
 */
#include "online/UpdateInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <elf.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace tivrel::online {

namespace {

// The machine these programs must be built for.
#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
constexpr unsigned char kElfClass = ELFCLASS64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
constexpr unsigned char kElfClass = ELFCLASS64;
#elif defined(__i386__)
constexpr Elf64_Half kMachine = EM_386;
constexpr unsigned char kElfClass = ELFCLASS32;
#else
constexpr Elf64_Half kMachine = EM_NONE;
constexpr unsigned char kElfClass = ELFCLASSNONE;
#endif

// Guards g_cacheHome, which SetCacheHomeOverride and UpdateFolder may touch from different
// threads.
std::mutex g_cacheMutex;
QString g_cacheHome;

bool IsNativeElf(const QByteArray& head) {
    // e_type and e_machine follow the 16 identification bytes in both classes.
    if (head.size() < EI_NIDENT + 4 || !head.startsWith(QByteArray(ELFMAG, SELFMAG)))
        return false;
    // Only little-endian headers pass, which matches the low-byte-first reading below.
    if (static_cast<unsigned char>(head[EI_CLASS]) != kElfClass || head[EI_DATA] != ELFDATA2LSB)
        return false;
    // Reads a 16-bit little-endian value. For example, the bytes 0x3E 0x00 give 62, which is
    // EM_X86_64.
    const auto half = [&head](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(head[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(head[at + 1])) << 8;
    };
    const unsigned type = half(EI_NIDENT);
    // Accepts executables and shared objects (which covers position-independent programs) but
    // rejects relocatable and core files.
    return (type == ET_EXEC || type == ET_DYN) && half(EI_NIDENT + 2) == kMachine;
}

} // namespace

InstallerKind InspectInstaller(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return InstallerKind::Unknown;
    // 64 bytes covers the ELF fields and the ar prefix; a shorter file simply yields fewer bytes.
    const QByteArray head = file.read(64);
    // An ar archive whose first member is "debian-binary".
    if (head.startsWith("!<arch>\ndebian-binary"))
        return InstallerKind::DebianPackage;
    if (IsNativeElf(head))
        return InstallerKind::NativeProgram;
    if (head.startsWith("MZ"))
        return InstallerKind::WindowsProgram;
    return InstallerKind::Unknown;
}

void SetCacheHomeOverride(const QString& folder) {
    const std::lock_guard lock(g_cacheMutex);
    // An empty folder clears the override, because UpdateFolder falls back when the value is
    // empty.
    g_cacheHome = folder;
}

QString UpdateFolder() {
    QString home;
    {
        const std::lock_guard lock(g_cacheMutex);
        // Copied under the lock so the rest of the function runs without holding it.
        home = g_cacheHome;
    }
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (home.isEmpty())
        return {};
    const QString folder = home + QStringLiteral("/tivrel/UpdateData");
    if (!QDir().mkpath(folder))
        return {};
    // Only the user may put files where programs are run from.
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    // lstat does not follow links, so a symlink at this path fails S_ISDIR. The folder must also
    // belong to the current user before it is set to 0700; any failing step gives an empty result.
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid() || chmod(native.constData(), S_IRWXU) != 0)
        return {};
    return folder;
}

bool OpenInPackageInstaller(const QString& path) {
    // Returns without waiting; true only means the process started.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

pid_t StartUpdater(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Mode 0700 lets only the owner run the file; if chmod fails, nothing is spawned.
    if (chmod(native.constData(), S_IRWXU) != 0)
        return -1;
    char* argv[] = {const_cast<char*>(native.constData()), nullptr};
    pid_t pid = -1;
    // posix_spawn uses the path as given, with no PATH search, and passes this process's
    // environment. It returns an error number, so any nonzero result means the program did not
    // start.
    if (posix_spawn(&pid, native.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

bool WaitForUpdater(pid_t pid, const std::atomic_bool& stop) {
    while (!stop.load()) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs and its pid once it has ended and been
        // reaped. Any error except EINTR is also treated as ended.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // When stop is set, the child keeps running and is not reaped.
    return false;
}

} // namespace tivrel::online
