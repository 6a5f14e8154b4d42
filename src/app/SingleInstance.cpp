#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

SingleInstance::SingleInstance(const QString& productName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_path = QDir(folder).filePath(productName + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    // A live copy never lets its lock go stale.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_primary)
        m_lock->unlock();
}

bool SingleInstance::TryAcquire() {
    if (m_primary)
        return true;
    m_primary = m_lock->tryLock(0) || (TakeOverUnreadableLock() && m_lock->tryLock(0));
    return m_primary;
}

bool SingleInstance::TakeOverUnreadableLock() {
    // A lock naming a live copy stays; one of a copy that has ended the lock itself
    // takes over. Left is a lock that names nobody (empty, garbage, a folder, a
    // dangling link), which would otherwise block every start for good.
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo info(m_path);
    bool removed = false;
    if (info.isSymLink() || info.isFile())
        removed = QFile::remove(m_path);
    else if (info.isDir())
        removed = QDir().rmdir(m_path);
    std::fprintf(stderr, "tivrel: the lock file %s names no running copy; %s\n",
                 qPrintable(QDir::toNativeSeparators(m_path)),
                 removed ? "it is taken over" : "it cannot be removed");
    return removed;
}
