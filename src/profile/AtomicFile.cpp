#include "profile/AtomicFile.h"

#include "platform/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The rename is only durable once the folder entry itself is on disk.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// What each start stores again (the selected profile, what a device holds) is mostly
// what the file holds already; writing it would only cost a sync.
bool HoldsAlready(const QByteArray& target, const QByteArray& data) {
    struct stat st {};
    if (::stat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != data.size())
        return false;
    QByteArray held;
    return ReadWholeFile(QFile::decodeName(target), &held, data.size()) && held == data;
}

std::mutex g_listenerMutex;
SaveFailureListener g_saveFailureListener;

bool Failed(const QString& path) {
    SaveFailureListener listener;
    {
        const std::lock_guard lock(g_listenerMutex);
        listener = g_saveFailureListener;
    }
    if (listener)
        listener(path);
    return false;
}

} // namespace

void SetSaveFailureListener(SaveFailureListener listener) {
    const std::lock_guard lock(g_listenerMutex);
    g_saveFailureListener = std::move(listener);
}

bool WriteFileAtomically(const QString& path, const QByteArray& data) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (HoldsAlready(target, data))
        return true;
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        TIVREL_DEBUG(QStringLiteral("cannot create a temporary file beside %1").arg(path));
        return Failed(path);
    }
    // mkostemp creates 0600; data files are as readable as any other file of the user.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), target.constData()) != 0) {
        TIVREL_DEBUG(QStringLiteral("cannot write %1").arg(path));
        ::unlink(temp.constData());
        return Failed(path);
    }
    SyncFolder(folder);
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray* data, qint64 maxBytes) {
    if (path.isEmpty())
        return false;
    // Non-blocking, so that opening a pipe without a writer returns at once.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    if (!ok) {
        TIVREL_DEBUG(
            QStringLiteral("not a plain file of at most %1 bytes: %2").arg(maxBytes).arg(path));
    } else {
        QByteArray bytes;
        bytes.resize(static_cast<qsizetype>(st.st_size) + 1); // one more shows growth
        qsizetype got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n =
                ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += n;
            // A file still growing past the cap is not read further.
            if (got == bytes.size() && got <= maxBytes)
                bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
        }
        ok = ok && got <= maxBytes;
        if (ok) {
            bytes.resize(got);
            *data = std::move(bytes);
        }
    }
    ::close(fd);
    return ok;
}

bool CopyFileAtomically(const QString& source, const QString& destination) {
    QByteArray data;
    return ReadWholeFile(source, &data) && WriteFileAtomically(destination, data);
}

int RemoveLeftoverTemporaries(const QString& folder, int depth) {
    // mkostemp's six characters after the target's whole name, which has an extension.
    static const QRegularExpression temporary(QStringLiteral("^.+\\.[^.]+\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (depth > 0)
                removed += RemoveLeftoverTemporaries(entry.filePath(), depth - 1);
            continue;
        }
        if (entry.isFile() && temporary.match(entry.fileName()).hasMatch() &&
            QFile::remove(entry.filePath())) {
            TIVREL_DEBUG(QStringLiteral("removed the leftover of an interrupted save: %1")
                             .arg(entry.filePath()));
            ++removed;
        }
    }
    return removed;
}
