#include "app/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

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
    if (!m_primary)
        m_primary = m_lock->tryLock(0);
    return m_primary;
}
