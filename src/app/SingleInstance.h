#pragma once

// Only one copy of the program runs per user: the first holds a lock file in
// the user's runtime folder until it exits. A lock left by a crashed copy, or one
// that names no copy at all, is taken over.

#include <QLockFile>
#include <QString>

#include <memory>

class SingleInstance {
public:
    explicit SingleInstance(const QString& productName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this copy is the first one (it then holds the lock).
    bool TryAcquire();
    bool IsPrimary() const { return m_primary; }
    QString LockPath() const { return m_path; }

private:
    bool TakeOverUnreadableLock();

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_primary = false;
};
