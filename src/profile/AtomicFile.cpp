#include "profile/AtomicFile.h"

#include "platform/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        TIVREL_DEBUG(QStringLiteral("cannot create a temporary file beside %1").arg(path));
        return false;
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
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool ReadWholeFile(const QString& path, QByteArray* data) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    *data = file.readAll();
    return file.error() == QFileDevice::NoError;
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
